#!/usr/bin/env python3
"""Writes the seven standard receipt templates (data/Template/*.fr3).

The templates are .fr3 XML: positions in pixels at 96 dpi, paper in mm. All
seven share the column plan and the pieces below; they differ in paper,
fonts, the number of fixed rows and whether the line rows flow.

Run from the repository root:  python3 tools/templates/make_templates.py
"""

import os
from xml.sax.saxutils import escape

PX_PER_MM = 96 / 25.4
RED = 255  # Delphi colours are BGR numbers
BLACK = 0
DARK = 0x4D4D1D  # the desk's dark teal, BGR

REPORT = "frxRprt1"


def num(value):
    text = f"{value:.5f}".rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def px(mm):
    return num(mm * PX_PER_MM)


def attr(value):
    """Attribute text as the format's own writer puts it."""
    text = escape(str(value))
    return (text.replace('"', "&#34;").replace("\r", "&#13;").replace("\n", "&#10;"))


def element(tag, attrs, children=()):
    head = "<" + tag + "".join(f' {k}="{attr(v)}"' for k, v in attrs)
    if not children:
        return head + "/>"
    body = "\n".join("  " + line for child in children for line in child.split("\n"))
    return head + ">\n" + body + "\n</" + tag + ">"


def field(dataset, name):
    return f'[{dataset}."{name}"]'


class Fonts:
    def __init__(self, title, body, table, small, number):
        self.title, self.body, self.table, self.small, self.number = title, body, table, small, number


class Page:
    """Collects named objects; every object gets a unique name."""

    def __init__(self):
        self.count = 0

    def name(self, prefix="Memo"):
        self.count += 1
        return f"{prefix}{self.count}"


def memo(page, x, y, w, h, text, font="宋体", size=14, style=0, color=BLACK, halign="haLeft",
         valign="vaCenter", frame=0, wrap=False, name=None, rotation=0, fmt=None, frame_width=1,
         gap_x=None, shrink=False, stretch=None):
    """A text. shrink: the font shrinks until the text fits (this engine's
    ShrinkToFit); stretch: the format's StretchMode in a stretching band."""
    attrs = [("Name", name or page.name()), ("Left", px(x)), ("Top", px(y)), ("Width", px(w)),
             ("Height", px(h)), ("ShowHint", "False")]
    if fmt:
        kind, pattern = fmt
        attrs += [("DisplayFormat.DecimalSeparator", "."), ("DisplayFormat.FormatStr", pattern),
                  ("DisplayFormat.Kind", kind)]
    attrs += [("Font.Charset", "134"), ("Font.Color", str(color)), ("Font.Height", str(-size)),
              ("Font.Name", font), ("Font.Style", str(style))]
    if frame:
        attrs += [("Frame.Typ", str(frame)), ("Frame.Width", num(frame_width))]
    if gap_x is not None:
        attrs.append(("GapX", num(gap_x)))
    if halign != "haLeft":
        attrs.append(("HAlign", halign))
    attrs.append(("ParentFont", "False"))
    if rotation:
        attrs.append(("Rotation", str(rotation)))
    if shrink:
        attrs.append(("ShrinkToFit", "True"))
    if stretch:
        attrs.append(("StretchMode", stretch))
    attrs.append(("Text", text))
    if valign != "vaTop":
        attrs.append(("VAlign", valign))
    attrs.append(("WordWrap", "True" if wrap else "False"))
    return element("TfrxMemoView", attrs)


def line(page, x, y, w, h, width=1, color=BLACK):
    return element("TfrxLineView", [("Name", page.name("Line")), ("Left", px(x)), ("Top", px(y)),
                                    ("Width", px(w)), ("Height", px(h)), ("ShowHint", "False"),
                                    ("Color", str(color)), ("Frame.Color", str(color)),
                                    ("Frame.Typ", "4"), ("Frame.Width", num(width))])


def picture(name, x, y, w, h, center=False):
    attrs = [("Name", name), ("Left", px(x)), ("Top", px(y)), ("Width", px(w)), ("Height", px(h)),
             ("ShowHint", "False"), ("Center", "True" if center else "False"),
             ("HightQuality", "True"), ("Transparent", "False"), ("TransparentColor", "16777215")]
    return element("TfrxPictureView", attrs)


def band(kind, name, height, top, width, children, extra=()):
    attrs = [("Name", name), ("Height", px(height)), ("Left", "0"), ("Top", px(top)), ("Width", px(width))]
    attrs += list(extra)
    return element(kind, attrs, children)


class Plan:
    """Column boundaries of the line table, in mm from the band's left edge."""

    def __init__(self, name_w, unit_w, qty_w, price_w, digit_w, remark_w):
        x = 0
        self.name = (x, name_w); x += name_w
        self.unit = (x, unit_w); x += unit_w
        self.qty = (x, qty_w); x += qty_w
        self.price = (x, price_w); x += price_w
        self.digits = [(x + i * digit_w, digit_w) for i in range(9)]
        self.money = (x, 9 * digit_w); x += 9 * digit_w
        self.remark = (x, remark_w); x += remark_w
        self.width = x


DIGIT_CAPTIONS = ["百", "十", "万", "千", "百", "十", "元", "角", "分"]


def caption_row(page, plan, y, h, fonts):
    """The table's caption row: 金额 over the nine digit captions."""
    objects = []
    f = dict(font="宋体", size=fonts.table, halign="haCenter", frame=15)
    objects.append(memo(page, plan.name[0], y, plan.name[1], h, "名  称  及  规  格", **f))
    objects.append(memo(page, plan.unit[0], y, plan.unit[1], h, "单位", **f))
    objects.append(memo(page, plan.qty[0], y, plan.qty[1], h, "数量", **f))
    objects.append(memo(page, plan.price[0], y, plan.price[1], h, "单  价", **f))
    objects.append(memo(page, plan.money[0], y, plan.money[1], h / 2, "金    额", **f))
    small = dict(f, size=fonts.small)
    for (x, w), caption in zip(plan.digits, DIGIT_CAPTIONS):
        objects.append(memo(page, x, y + h / 2, w, h / 2, caption, gap_x=0, **small))
    objects.append(memo(page, plan.remark[0], y, plan.remark[1], h, "备    注", **f))
    return objects


def line_row(page, plan, h, fonts, blank=False, flowing=False):
    """One line of the table: the data row, or the same rules without data.

    Names, units and remarks wrap. In a flowing table the row grows to hold
    them and every cell grows with it; where the rows are fixed, their font
    shrinks to fit. Figures keep one line and shrink when they must."""
    ds = "frxDsDetail"
    f = dict(font="宋体", size=fonts.table, frame=15)
    if flowing:
        f["stretch"] = "smMaxHeight"
    words = dict(f, wrap=not blank, shrink=not blank and not flowing)
    figures = dict(f, shrink=not blank)

    def text(name):
        return "" if blank else field(ds, name)

    objects = [
        memo(page, plan.name[0], 0, plan.name[1], h, text("Product"), halign="haCenter", **words),
        memo(page, plan.unit[0], 0, plan.unit[1], h, text("ProUnit"), halign="haCenter", **words),
        memo(page, plan.qty[0], 0, plan.qty[1], h, text("Num"), halign="haCenter", **figures),
        memo(page, plan.price[0], 0, plan.price[1], h, text("Price"), halign="haRight",
             fmt=None if blank else ("fkNumeric", "%2.2n"), **figures),
    ]
    for i, (x, w) in enumerate(plan.digits):
        objects.append(memo(page, x, 0, w, h, text(f"Money{9 - i}"), halign="haCenter", gap_x=0, **f))
    objects.append(memo(page, plan.remark[0], 0, plan.remark[1], h, text("Remark"), halign="haCenter",
                        **words))
    return objects


class Size:
    """Everything that differs between the paper sizes."""

    def __init__(self, paper, margins, fonts, plan, strip, title_h, row_h, caption_h, footer_h,
                 address_row, qr, footer_rows=1):
        self.paper, self.margins, self.fonts, self.plan = paper, margins, fonts, plan
        self.strip = strip  # (x, width) of the upright strip right of the table
        self.title_h, self.row_h, self.caption_h, self.footer_h = title_h, row_h, caption_h, footer_h
        self.address_row = address_row  # a row with phone and address under the paying party
        self.qr = qr  # size of the QR code in mm
        self.footer_rows = footer_rows  # of the totals: 2 puts the figures under the capitals

    @property
    def width(self):
        return self.paper[0] - self.margins[0] - self.margins[2]


def head_objects(page, s, with_caption_row):
    """Logo, title, number, date, paying party; the caption row when asked."""
    f = s.fonts
    T = s.plan.width
    objs = []
    logo_h = min(12.0, s.title_h * 0.36)
    objs.append(picture("PicLogo", 0, 0, logo_h * 3.2, logo_h))
    title_h = f.title / PX_PER_MM * 1.5
    side = max(logo_h * 3.2 + 2, 0 if s.address_row else 52.0)  # the logo; on a third, the date
    objs.append(memo(page, side, 0, T - 2 * side, title_h, field("frxDsSetting", "ReceiptTitle"),
                     name="mmTitle", font="新宋体", size=f.title, style=1, halign="haCenter", shrink=True))
    rule_w = min(76.0, T * 0.36)
    objs.append(line(page, (T - rule_w) / 2, title_h + 0.3, rule_w, 0, width=1.2))
    objs.append(line(page, (T - rule_w) / 2, title_h + 1.0, rule_w, 0, width=0.6))

    row = f.body / PX_PER_MM * 1.55
    label = dict(font="宋体", size=f.body)
    value = dict(label, shrink=True)
    words = dict(value, wrap=True)  # names and addresses take two lines before they shrink far
    date = dict(halign="haRight", fmt=("fkDateTime", "yyyy 年 MM 月 dd 日"), **value)
    y = title_h + 2.6
    if not s.address_row:  # a third of a sheet: the date stands on the title row
        objs.append(memo(page, T - side, title_h - row, side, row, field("frxDsMain", "ReceiptDate"),
                         name="mmReceiptDate", **date))
    objs.append(memo(page, 0, y, 22, row, "交款单位：", **label))
    objs.append(memo(page, 22, y, T - 22 - 66, row, field("frxDsMain", "PayUnit"), frame=8, **words))
    no_h = max(row, f.number / PX_PER_MM * 1.45)
    no_y = y + row - no_h
    objs += receipt_number(page, s, no_y, no_h, "mmReceiptNO")
    if s.address_row:
        y += row + 1.2
        objs.append(memo(page, 0, y, 22, row, "联系电话：", **label))
        objs.append(memo(page, 22, y, 44, row, field("frxDsMain", "PayUnitPhone"), frame=8, **value))
        objs.append(memo(page, T - 62, y, 62, row, field("frxDsMain", "ReceiptDate"), name="mmReceiptDate",
                         **date))
        if s.address_row == "own":  # a narrow sheet: the address gets a row of its own
            y += row + 1.2
            objs.append(memo(page, 0, y, 22, row, "地址：", **label))
            objs.append(memo(page, 22, y, T - 22, row, field("frxDsMain", "PayUnitAddress"), frame=8, **words))
        else:
            objs.append(memo(page, 70, y, 12, row, "地址：", **label))
            objs.append(memo(page, 82, y, T - 82 - 66, row, field("frxDsMain", "PayUnitAddress"), frame=8,
                             **words))
    if with_caption_row:
        objs += caption_row(page, s.plan, s.title_h - s.caption_h, s.caption_h, f)
    return objs


def receipt_number(page, s, y, h, name):
    """"NO." and the number, red, at the right."""
    T = s.plan.width
    f = s.fonts
    return [memo(page, T - 62, y, 11, h, "NO.", font="新宋体", size=f.number, style=1),
            memo(page, T - 51, y, 51, h, field("frxDsMain", "ReceiptNO"), name=name, font="新宋体",
                 size=f.number, style=1, color=RED, shrink=True)]


def continuation_objects(page, s, with_caption_row):
    """What a page after the first carries: the title and the number, and the
    table's captions when the table has no header of its own."""
    f = s.fonts
    T = s.plan.width
    h = continuation_height(s, False)
    objs = [memo(page, 0, 0, T - 64, h, field("frxDsSetting", "ReceiptTitle") + "（续）", font="新宋体",
                 size=f.body, style=1, shrink=True)]
    objs += receipt_number(page, s, 0, h, "mmContinuedNO")
    if with_caption_row:
        objs += caption_row(page, s.plan, h, s.caption_h, f)
    return objs


def continuation_height(s, with_caption_row):
    h = s.fonts.number / PX_PER_MM * 1.45
    return h + (s.caption_h if with_caption_row else 0)


def strip_objects(page, s, top, bottom):
    """The part caption and the right-edge note, upright, right of the table."""
    x, w = s.strip
    vertical = dict(font="@新宋体", rotation=270, halign="haLeft", valign="vaCenter", wrap=True)
    caption_h = 24.0
    objs = [memo(page, x, top, w, caption_h, "", name="mmLian", size=s.fonts.body, style=1, shrink=True,
                 **vertical),
            memo(page, x, top + caption_h + 2, w, bottom - top - caption_h - 2,
                 field("frxDsSetting", "RightRemark"), name="mmRightRemark", size=s.fonts.small, shrink=True,
                 **vertical)]
    return objs


def footer_objects(page, s):
    f = s.fonts
    plan = s.plan
    objs = []
    row = s.row_h
    big = dict(font="新宋体", size=f.table + 1, frame=15, gap_x=6, shrink=True)
    capitals = "合计人民币（大写）：" + field("frxDsMain", "TotalMoneyBig")
    figures = "小写：￥" + field("frxDsMain", "TotalMoney")
    money = dict(fmt=("fkNumeric", "%2.2n"), name="mmTotalMoney", **big)
    if s.footer_rows == 2:  # a narrow table: the capitals take a whole row, the figures the next
        objs.append(memo(page, 0, 0, plan.width, row, capitals, name="mmTotalMoneyBig", **big))
        objs.append(memo(page, 0, row, plan.width, row, figures, **money))
    else:  # the capitals as far as the remark column, which holds the figures
        objs.append(memo(page, 0, 0, plan.remark[0], row, capitals, name="mmTotalMoneyBig", **big))
        objs.append(memo(page, plan.remark[0], 0, plan.width - plan.remark[0], row, figures, **money))
    row *= s.footer_rows
    label = dict(font="宋体", size=f.body, shrink=True)
    y = row + 1.5
    h = f.body / PX_PER_MM * 1.55
    third = (plan.width - s.qr - 4) / 3
    objs.append(memo(page, 0, y, third, h, "付款方式：" + field("frxDsMain", "PayType"), **label))
    objs.append(memo(page, third, y, third, h, "会计：" + field("frxDsMain", "Accountant"), **label))
    objs.append(memo(page, 2 * third, y, third, h, "收款人：" + field("frxDsMain", "Payee"), **label))
    y += h + 0.8
    objs.append(memo(page, 0, y, plan.width - s.qr - 4, s.footer_h - y, field("frxDsSetting", "BottomRemark"),
                     name="mmBottomRemark", font="宋体", size=f.small, valign="vaTop", wrap=True, shrink=True))
    objs.append(picture("picQRCode", plan.width - s.qr, row + 1.2, s.qr, s.qr, center=True))
    return objs


FIXED_SCRIPT = "\r\n".join([
    "var",
    "  PageLine: Integer;",
    "  PageMaxRow: Integer = {rows};",
    "",
    "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);",
    "begin",
    "  PageLine := <Line> mod PageMaxRow;",
    "  if (PageLine = 1) and (<Line> > 1) then",
    "    Engine.NewPage;",
    "  Child1.Visible := False;",
    "end;",
    "",
    "// Blank rows belong in the data footer's event: filling them from a page",
    "// footer makes the report fail.",
    "procedure Footer1OnBeforePrint(Sender: TfrxComponent);",
    "var",
    "  i: Integer;",
    "begin",
    "  if PageLine = 0 then",
    "    i := PageMaxRow",
    "  else",
    "    i := PageLine;",
    "  Child1.Visible := True;",
    "  while i < PageMaxRow do",
    "  begin",
    "    i := i + 1;",
    "    Engine.ShowBand(Child1);",
    "  end;",
    "  Child1.Visible := False;",
    "end;",
    "",
    "begin",
    "",
    "end.",
])

EMPTY_SCRIPT = "begin\r\n\r\nend."


def report(s, pages_xml, script):
    attrs = [("DotMatrixReport", "False"),
             ("PreviewOptions.Buttons", "4095"), ("PreviewOptions.Zoom", "1"),
             ("PrintOptions.Printer", "Default"), ("PrintOptions.PrintOnSheet", "0"),
             ("ReportOptions.Author", "青川开票宝"), ("ReportOptions.Description.Text", ""),
             ("ScriptLanguage", "PascalScript"), ("ScriptText.Text", script)]
    datasets = element("Datasets", [], [
        element("item", [("DataSet", "frxDsSetting"), ("DataSetName", "frxDsSetting")]),
        element("item", [("DataSet", "frxDsMain"), ("DataSetName", "frxDsMain")]),
        element("item", [("DataSet", "frxDsDetail"), ("DataSetName", "frxDsDetail")]),
    ])
    children = [datasets, element("Variables", []), element("Style", []),
                element("TfrxDataPage", [("Name", "Data"), ("Height", "1000"), ("Left", "0"), ("Top", "0"),
                                         ("Width", "1000")])]
    children += pages_xml
    return '<?xml version="1.0" encoding="utf-8"?>\n' + element("TfrxReport", attrs, children) + "\n"


def page_xml(s, bands):
    pw, ph = s.paper
    l, t, r, b = s.margins
    attrs = [("Name", "Page1"), ("PaperWidth", num(pw)), ("PaperHeight", num(ph)),
             ("PaperSize", "9" if (pw, ph) == (210, 297) else "256"), ("LeftMargin", num(l)),
             ("RightMargin", num(r)), ("TopMargin", num(t)), ("BottomMargin", num(b)),
             ("ColumnWidth", "0"), ("ColumnPositions.Text", ""), ("HGuides.Text", ""), ("VGuides.Text", ""),
             ("PrintIfEmpty", "True")]
    attrs += [("Font.Charset", "134"), ("Font.Color", "0"), ("Font.Height", "-13"), ("Font.Name", "宋体"),
              ("Font.Style", "0")]
    return element("TfrxReportPage", attrs, bands)


def lines_template(s, fixed_rows):
    """A receipt with its line table: fixed rows per page, or rows that flow."""
    page = Page()
    W = s.width
    body_top = s.title_h if fixed_rows else s.title_h - s.caption_h
    strip_bottom = min(s.paper[1] - s.margins[1] - s.margins[3] - 2,
                       s.title_h + (fixed_rows or 5) * s.row_h + s.footer_h) - 1
    title = head_objects(page, s, with_caption_row=bool(fixed_rows))
    title += strip_objects(page, s, 0 if not fixed_rows else 0, strip_bottom)
    bands = []
    top = 20
    bands.append(band("TfrxReportTitle", "ReportTitle1", body_top, top, W, title))
    top += body_top * PX_PER_MM + 20
    # Pages after the first: the flowing table repeats its own header below this one.
    with_captions = bool(fixed_rows)
    bands.append(band("TfrxPageHeader", "PageHeader1", continuation_height(s, with_captions), top, W,
                      continuation_objects(page, s, with_captions), [("PrintOnFirstPage", "False")]))
    top += continuation_height(s, with_captions) * PX_PER_MM + 20
    if not fixed_rows:
        caption = caption_row(page, s.plan, 0, s.caption_h, s.fonts)
        bands.append(band("TfrxHeader", "Header1", s.caption_h, top, W, caption,
                          [("ReprintOnNewPage", "True")]))
        top += s.caption_h * PX_PER_MM + 20
    data_extra = [("DataSet", "frxDsDetail"), ("DataSetName", "frxDsDetail"), ("KeepTogether", "True"),
                  ("RowCount", "0")]
    if fixed_rows:
        data_extra = [("Child", f"{REPORT}.Child1")] + data_extra + [
            ("OnBeforePrint", "MasterData1OnBeforePrint"), ("RowsPerPage", str(fixed_rows))]
    else:  # rows grow with their text, and the last one stays with the totals
        data_extra += [("KeepFooter", "True"), ("Stretched", "True")]
    bands.append(band("TfrxMasterData", "MasterData1", s.row_h, top, W,
                      line_row(page, s.plan, s.row_h, s.fonts, flowing=not fixed_rows), data_extra))
    top += s.row_h * PX_PER_MM + 20
    if fixed_rows:
        bands.append(band("TfrxChild", "Child1", s.row_h, top, W,
                          line_row(page, s.plan, s.row_h, s.fonts, blank=True), [("Visible", "False")]))
        top += s.row_h * PX_PER_MM + 20
    footer_extra = [("OnBeforePrint", "Footer1OnBeforePrint")] if fixed_rows else []
    bands.append(band("TfrxFooter", "Footer1", s.footer_h, top, W, footer_objects(page, s), footer_extra))
    top += s.footer_h * PX_PER_MM + 20
    if not fixed_rows:
        h = 4.5
        text = "第 [Page#] 页，共 [TotalPages#] 页"
        bands.append(band("TfrxPageFooter", "PageFooter1", h, top + 40, W, [
            memo(page, 0, 0.5, s.plan.width, h - 0.5, text, name="mmPageNo", size=s.fonts.small,
                 halign="haRight")]))
    script = FIXED_SCRIPT.replace("{rows}", str(fixed_rows)) if fixed_rows else EMPTY_SCRIPT
    return report(s, [page_xml(s, bands)], script)


def no_lines_template(s):
    """三等分无明细: one band, a form of four ruled rows and no line table."""
    page = Page()
    W = s.width
    f = s.fonts
    H = s.paper[1] - s.margins[1] - s.margins[3]
    objs = head_objects(page, s, with_caption_row=False)
    objs += strip_objects(page, s, 0, H - 1)
    T = s.plan.width
    y = 21.0
    row = 9.0
    cell = dict(font="宋体", size=f.body + 1, frame=15, gap_x=8, shrink=True)
    words = dict(cell, wrap=True)
    label = dict(font="宋体", size=f.body + 1, frame=15, halign="haCenter", gap_x=0)
    lw = 32.0
    objs.append(memo(page, 0, y, lw, row, "今  收  到", **label))
    objs.append(memo(page, lw, y, T * 0.58 - lw, row, field("frxDsMain", "PayUnit"), **words))
    objs.append(memo(page, T * 0.58, y, 22, row, "联系电话", **label))
    objs.append(memo(page, T * 0.58 + 22, y, T - T * 0.58 - 22, row, field("frxDsMain", "PayUnitPhone"), **cell))
    y += row
    objs.append(memo(page, 0, y, lw, row, "交  来", **label))
    objs.append(memo(page, lw, y, T - lw, row, field("frxDsMain", "Remark"), name="mmRemark", **words))
    y += row
    # The figures take what the largest amount needs, the capitals the rest.
    figures_w = 54.0
    big = dict(font="新宋体", size=f.body + 2, frame=15, gap_x=6, shrink=True)
    objs.append(memo(page, 0, y, lw, row, "人民币（大写）", **label))
    objs.append(memo(page, lw, y, T - figures_w - lw, row, field("frxDsMain", "TotalMoneyBig"),
                     name="mmTotalMoneyBig", **big))
    objs.append(memo(page, T - figures_w, y, figures_w, row, "￥" + field("frxDsMain", "TotalMoney"),
                     name="mmTotalMoney", style=1, fmt=("fkNumeric", "%2.2n"), **big))
    y += row
    third = T / 3
    objs.append(memo(page, 0, y, third, row, "付款方式：" + field("frxDsMain", "PayType"), **cell))
    objs.append(memo(page, third, y, third, row, "会计：" + field("frxDsMain", "Accountant"), **cell))
    objs.append(memo(page, 2 * third, y, T - 2 * third, row, "收款人：" + field("frxDsMain", "Payee"), **cell))
    y += row + 1.5
    objs.append(memo(page, 0, y, T - s.qr - 4, H - y, field("frxDsSetting", "BottomRemark"),
                     name="mmBottomRemark", font="宋体", size=f.small, valign="vaTop", wrap=True, shrink=True))
    objs.append(picture("picQRCode", T - s.qr, y, s.qr, min(s.qr, H - y), center=True))
    bands = [band("TfrxReportTitle", "ReportTitle1", H, 20, W, objs)]
    return report(s, [page_xml(s, bands)], EMPTY_SCRIPT)


def main():
    # 241 mm continuous forms: 12.5 mm strips of feed holes left and right.
    # The unit price gets room for the largest figure the desk stores.
    form_plan = Plan(name_w=52, unit_w=14, qty_w=16, price_w=27, digit_w=5, remark_w=50)
    third = Size(paper=(241, 93.1), margins=(12.5, 5, 12.5, 3.1),
                 fonts=Fonts(title=22, body=14, table=13, small=11, number=16),
                 plan=form_plan, strip=(206, 10), title_h=24, row_h=6.5, caption_h=6.5, footer_h=22,
                 address_row=False, qr=14)
    half = Size(paper=(241, 139.7), margins=(12.5, 6, 12.5, 5.7),
                fonts=Fonts(title=26, body=15, table=14, small=12, number=18),
                plan=form_plan, strip=(206, 10), title_h=42, row_h=7, caption_h=8, footer_h=28,
                address_row="own", qr=18)
    a4_plan = Plan(name_w=46, unit_w=13, qty_w=14, price_w=26, digit_w=5, remark_w=32)
    a4 = Size(paper=(210, 297), margins=(12, 15, 12, 12),
              fonts=Fonts(title=28, body=16, table=15, small=13, number=20),
              plan=a4_plan, strip=(178, 8), title_h=48, row_h=7.5, caption_h=9, footer_h=40,
              address_row="own", qr=22, footer_rows=2)

    out = os.path.join(os.path.dirname(__file__), "..", "..", "data", "Template")
    files = {
        "三等分（固定行数）": lines_template(third, 5),
        "三等分（自适应行数）": lines_template(third, 0),
        "二等分（固定行数）": lines_template(half, 8),
        "二等分（自适应行数）": lines_template(half, 0),
        "A4纸张（固定行数）": lines_template(a4, 24),
        "A4纸张（自适应行数）": lines_template(a4, 0),
        "三等分无明细": no_lines_template(third),
    }
    for name, text in files.items():
        with open(os.path.join(out, name + ".fr3"), "w", encoding="utf-8", newline="\r\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
