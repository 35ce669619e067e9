-- Rows delivered with the program.
INSERT INTO tb_PrintSetting (id, Logo, QRCode, ReceiptTitle, BottomRemark, RightRemark)
VALUES (1, '', '', '收 款 收 据', '', '');

-- The first administrator; an empty PWD means "no password".
INSERT INTO tb_User (UserName, RealName, PWD, Power, Status)
VALUES ('admin', '管理员', '', '管理员', '有效');

-- A few units and payment methods every shop needs; the shop adds its own.
INSERT INTO tb_ProductUnit (Name) VALUES ('个'), ('件'), ('台'), ('套'), ('箱'), ('次');
INSERT INTO tb_PayType (Name) VALUES ('现金'), ('转账'), ('微信'), ('支付宝');
