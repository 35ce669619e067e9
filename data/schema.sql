-- The eleven tables of the receipt desk.
--
-- Money and quantities are REAL: every value is written from a text with two
-- decimals, and below 10^12 (the largest amount the desk accepts) the nearest
-- double lies far closer than 0.005 to that decimal, so reading it back with
-- two decimals gives exactly the text that was written. Sums over many lines
-- are rounded to two decimals the same way before anything shows them.
--
-- ReceiptDate is text "yyyy-MM-dd hh:mm:ss": it sorts and compares like the
-- moment it names, so period filters are plain range tests.

PRAGMA foreign_keys = OFF;

CREATE TABLE tb_ReceiptMain (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    ReceiptNO      TEXT NOT NULL DEFAULT '',
    ReceiptDate    TEXT NOT NULL DEFAULT '',
    PayUnit        TEXT NOT NULL DEFAULT '',
    PayUnitPhone   TEXT NOT NULL DEFAULT '',
    PayUnitAddress TEXT NOT NULL DEFAULT '',
    PayType        TEXT NOT NULL DEFAULT '',
    Accountant     TEXT NOT NULL DEFAULT '',
    Payee          TEXT NOT NULL DEFAULT '',
    TotalMoney     REAL NOT NULL DEFAULT 0,
    TotalMoneyBig  TEXT NOT NULL DEFAULT '',
    Remark         TEXT NOT NULL DEFAULT ''
);
-- Receipt numbers identify a receipt; the store refuses a second one that
-- differs only in the letter case of A-Z.
CREATE UNIQUE INDEX ux_ReceiptMain_ReceiptNO ON tb_ReceiptMain (ReceiptNO COLLATE NOCASE);
CREATE INDEX ix_ReceiptMain_ReceiptDate ON tb_ReceiptMain (ReceiptDate);
-- The smallest b-tree of the table (one constant per row): the receipt list's
-- "select count(*)" walks it instead of a text index, about a quarter of the
-- pages at a million receipts.
CREATE INDEX ix_ReceiptMain_Count ON tb_ReceiptMain (0);

CREATE TABLE tb_ReceiptDetail (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    [index]   INTEGER NOT NULL DEFAULT 0,
    ReceiptNO TEXT NOT NULL DEFAULT '',
    Product   TEXT NOT NULL DEFAULT '',
    ProUnit   TEXT NOT NULL DEFAULT '',
    Price     REAL NOT NULL DEFAULT 0,
    Num       REAL NOT NULL DEFAULT 0,
    SubTotal  REAL NOT NULL DEFAULT 0,
    Remark    TEXT NOT NULL DEFAULT '',
    Money9    TEXT NOT NULL DEFAULT '',
    Money8    TEXT NOT NULL DEFAULT '',
    Money7    TEXT NOT NULL DEFAULT '',
    Money6    TEXT NOT NULL DEFAULT '',
    Money5    TEXT NOT NULL DEFAULT '',
    Money4    TEXT NOT NULL DEFAULT '',
    Money3    TEXT NOT NULL DEFAULT '',
    Money2    TEXT NOT NULL DEFAULT '',
    Money1    TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ix_ReceiptDetail_ReceiptNO ON tb_ReceiptDetail (ReceiptNO COLLATE NOCASE);

CREATE TABLE tb_User (
    ID       INTEGER PRIMARY KEY AUTOINCREMENT,
    UserName TEXT NOT NULL DEFAULT '',
    RealName TEXT NOT NULL DEFAULT '',
    PWD      TEXT NOT NULL DEFAULT '',
    Power    TEXT NOT NULL DEFAULT '',
    Status   TEXT NOT NULL DEFAULT ''
);

CREATE TABLE tb_Product (
    ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    Code   TEXT NOT NULL DEFAULT '',
    Name   TEXT NOT NULL DEFAULT '',
    Unit   TEXT NOT NULL DEFAULT '',
    Price  REAL NOT NULL DEFAULT 0,
    Remark TEXT NOT NULL DEFAULT ''
);

CREATE TABLE tb_PayUnit (
    ID      INTEGER PRIMARY KEY AUTOINCREMENT,
    Name    TEXT NOT NULL DEFAULT '',
    Phone   TEXT NOT NULL DEFAULT '',
    Address TEXT NOT NULL DEFAULT ''
);

CREATE TABLE tb_PayType     (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL DEFAULT '');
CREATE TABLE tb_Accountant  (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL DEFAULT '');
CREATE TABLE tb_Payee       (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL DEFAULT '');
CREATE TABLE tb_Remark      (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL DEFAULT '');
CREATE TABLE tb_ProductUnit (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL DEFAULT '');

CREATE TABLE tb_PrintSetting (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    Logo         TEXT NOT NULL DEFAULT '',
    QRCode       TEXT NOT NULL DEFAULT '',
    ReceiptTitle TEXT NOT NULL DEFAULT '',
    BottomRemark TEXT NOT NULL DEFAULT '',
    RightRemark  TEXT NOT NULL DEFAULT ''
);
