/*
 * Compiles report expressions into a flat pool of nodes and evaluates that pool against the
 * current rows, page and aggregates. Expression::compile runs a recursive-descent Parser over a
 * Builder that appends nodes, children before their parents, tracks subtree depth and expands
 * variables inline by parsing their text into the same pool. Aggregate calls are recorded while
 * parsing and registered with the scope's aggregate collection only after the whole text parses,
 * their slot numbers written back into the nodes. Expression::evaluate walks the pool from the
 * root with an Evaluator that stops at the first error. IsTrue and CompareValues give the truth
 * and ordering rules shared by the operators.
 */
#include "printing/report/ReportEvaluator.h"

#include "printing/report/ReportAggregates.h"
#include "printing/report/ReportFormat.h"
#include "printing/report/ReportModel.h"

#include <cmath>

namespace report {

// ---------------------------------------------------------------------------
// The compiled form: a pool of nodes, children before their parents.

namespace {

// What a node computes; Constant, Field, Aggregate, Unary, Binary and Call use the node's other
// members, and the rest read their value straight from the EvalContext.
enum class NodeKind : quint8
{
    Constant,
    Field,
    Page,
    Line,
    TotalPages,
    Now,
    Today,
    TimeOfDay,
    Value,
    Aggregate,
    Unary,
    Binary,
    Call,
};

// Operators kept in Node::op; Negate and Not are the only unary ones.
enum class Op : quint8
{
    Negate,
    Not,
    Add,
    Subtract,
    Multiply,
    Divide,
    IntDivide,
    Modulo,
    And,
    Or,
    Xor,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
};

// Functions kept in Node::op of Call nodes; IIf evaluates only the branch it picks, the others
// evaluate every argument first.
enum class Function : quint8
{
    IIf,
    Copy,
    Length,
    Trim,
    UpperCase,
    LowerCase,
    FormatFloat,
    FormatDateTime,
    IntToStr,
    FloatToStr,
    DateToStr,
};

struct FunctionInfo
{
    QLatin1String name;
    Function function;
    int arguments;
};

// Names match ignoring case, and a call must give exactly the listed number of arguments, checked
// after the whole call parses.
const FunctionInfo Functions[] = {
    {QLatin1String("IIF"), Function::IIf, 3},
    {QLatin1String("Copy"), Function::Copy, 3},
    {QLatin1String("Length"), Function::Length, 1},
    {QLatin1String("Trim"), Function::Trim, 1},
    {QLatin1String("UpperCase"), Function::UpperCase, 1},
    {QLatin1String("LowerCase"), Function::LowerCase, 1},
    {QLatin1String("FormatFloat"), Function::FormatFloat, 2},
    {QLatin1String("FormatDateTime"), Function::FormatDateTime, 2},
    {QLatin1String("IntToStr"), Function::IntToStr, 1},
    {QLatin1String("FloatToStr"), Function::FloatToStr, 1},
    {QLatin1String("DateToStr"), Function::DateToStr, 1},
};

struct AggregateInfo
{
    QLatin1String name;
    AggregateKind kind;
};

// These names are recognised only before a parenthesis, in call(), and take band and flag
// arguments besides their value.
const AggregateInfo Aggregates[] = {
    {QLatin1String("SUM"), AggregateKind::Sum}, {QLatin1String("COUNT"), AggregateKind::Count},
    {QLatin1String("MIN"), AggregateKind::Min}, {QLatin1String("MAX"), AggregateKind::Max},
    {QLatin1String("AVG"), AggregateKind::Avg},
};

// Names the engine gives a value of its own; "Page#" and "Page" alike.
struct SystemName
{
    QLatin1String name;
    NodeKind kind;
};

// Date and Time give today's date and the time of day from context.now, so one evaluation sees a
// single moment throughout.
const SystemName SystemNames[] = {
    {QLatin1String("Page"), NodeKind::Page},
    {QLatin1String("Line"), NodeKind::Line},
    {QLatin1String("TotalPages"), NodeKind::TotalPages},
    {QLatin1String("Now"), NodeKind::Now},
    {QLatin1String("Date"), NodeKind::Today},
    {QLatin1String("Time"), NodeKind::TimeOfDay},
};

bool sameName(QStringView a, QStringView b)
{
    // Every name in the language, from keywords to datasets, fields and variables, is compared
    // ignoring case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
bool sameName(QStringView a, QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A piece of the written text for a message: short, on one line.
QString shown(QStringView text)
{
    // Keeps the first 40 characters and turns line breaks into spaces; a longer text is cut there
    // and marked with one trailing character.
    QString s = text.left(40).toString();
    s.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.size() > 40 ? s + QChar(0x2026) : s;
}

} // namespace

// The compiled form, shared through shared_ptr by an expression and its aggregates' argument
// expressions; every child index is smaller than its parent's because children are appended first.
struct Expression::Program
{
    struct Node
    {
        NodeKind kind = NodeKind::Constant;
        quint8 op = 0; // Op or Function
        int a = -1;    // dataset, aggregate slot, or first operand
        int b = -1;    // field, or second operand
        QVariant constant;
        // Argument node indexes of a Call, in written order.
        QList<int> arguments;
    };
    QList<Node> nodes;
    // Set by Builder::add whenever a TotalPages node is added, also from inside variables and
    // aggregate arguments.
    bool usesTotalPages = false;
};

// ---------------------------------------------------------------------------
// Parsing

namespace {

using Program = Expression::Program;

// An aggregate met while parsing, held back so that a compile which fails later registers nothing
// with the scope.
struct PendingAggregate
{
    int node;
    AggregateKind kind;
    int argument; // node, -1 for COUNT
    QString band;
    // At most three digits as written, passed on unchanged to the aggregate collection.
    int flags;
};

// What the parsers of one expression share: the nodes and the variables
// being written out (a variable that uses itself is an error).
struct Builder
{
    Program* program = nullptr;
    const CompileScope* scope = nullptr;
    QList<int> depth; // of each node's subtree
    // Filled in parse order; compile registers them only after success.
    QList<PendingAggregate> aggregates;
    // Names of the variables being expanded, innermost last; meeting one of them again means a
    // variable refers to itself.
    QStringList variables;
    // True while an aggregate's arguments are parsed, so an aggregate inside it is refused.
    bool inAggregate = false;

    // -1 when the expression grows too large or too deep.
    int add(Program::Node node, QString* error)
    {
        // The node limit counts the whole program, including nodes from expanded variables and
        // aggregate arguments.
        if (program->nodes.size() >= MaxExpressionNodes) {
            *error = QStringLiteral("表达式太大（超过 %1 个运算）").arg(MaxExpressionNodes);
            return -1;
        }
        int d = 0;
        // a and b are child indexes only for Unary and Binary; for Field and Aggregate nodes they
        // hold dataset, field or slot numbers and must not be read as depths.
        for (int child : {node.a, node.b}) {
            if (child >= 0 && (node.kind == NodeKind::Unary || node.kind == NodeKind::Binary))
                d = std::max(d, depth.at(child));
        }
        for (int child : std::as_const(node.arguments))
            d = std::max(d, depth.at(child));
        // Depth counts nodes on the longest path down, a leaf being 1: in (1+2)*3 the addition has
        // depth 2 and the multiplication 3.
        if (d + 1 > MaxExpressionDepth) {
            *error = QStringLiteral("表达式嵌套太深（超过 %1 层）").arg(MaxExpressionDepth);
            return -1;
        }
        if (node.kind == NodeKind::TotalPages)
            program->usesTotalPages = true;
        program->nodes.append(std::move(node));
        depth.append(d + 1);
        return int(program->nodes.size()) - 1;
    }
};

class Parser
{
public:
    // level starts from the caller's, so variable expansion and parentheses count towards the same
    // recursion limit.
    Parser(Builder& builder, QStringView text, int level) : m_b(builder), m_t(text), m_level(level) {}

    // The whole text as one expression; -1 with the reason in error().
    int parseWhole()
    {
        skipSpace();
        if (atEnd())
            return fail(QStringLiteral("表达式是空的"));
        // A variable's name may hold blanks and signs: "[Shop name]".
        const int whole = variableByName(m_t.trimmed());
        // Only a variable name matching the whole trimmed text short-circuits here; otherwise the
        // text is parsed normally.
        if (whole != NotAVariable)
            return whole;
        const int node = expression();
        if (node < 0)
            return -1;
        skipSpace();
        // Text left after a complete expression is an error: "1 2" parses 1 and then fails at the
        // 2.
        if (!atEnd())
            return fail(QStringLiteral("“%1”处多出了内容").arg(shown(m_t.mid(m_i))));
        return node;
    }
    const QString& error() const { return m_error; }

private:
    // Kept apart from -1 so callers can tell "not this kind of name" from "parsing failed with a
    // message".
    static constexpr int NotAVariable = -2;

    bool atEnd() const { return m_i >= m_t.size(); }
    QChar peek(qsizetype ahead = 0) const { return m_i + ahead < m_t.size() ? m_t.at(m_i + ahead) : QChar(); }
    void skipSpace()
    {
        while (!atEnd() && m_t.at(m_i).isSpace())
            ++m_i;
    }
    int fail(const QString& message)
    {
        // Keeps only the first message, the earliest failure, and always returns -1 so callers can
        // write return fail(...).
        if (m_error.isEmpty())
            m_error = message;
        return -1;
    }
    int add(Program::Node node)
    {
        QString error;
        // A node-count or depth limit hit in the builder becomes this parser's error.
        const int index = m_b.add(std::move(node), &error);
        return index < 0 ? fail(error) : index;
    }
    int constant(const QVariant& value)
    {
        Program::Node node;
        node.kind = NodeKind::Constant;
        node.constant = value;
        return add(std::move(node));
    }

    static bool identifierStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool identifierPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // A word operator here ("and", "DIV"), not the start of a longer name.
    bool word(QLatin1String w)
    {
        if (m_t.size() - m_i < w.size() || !sameName(m_t.mid(m_i, w.size()), w))
            return false;
        // A word followed by a letter, digit or underscore is part of a longer name, so "order" is
        // not read as "or" then "der".
        if (m_i + w.size() < m_t.size() && identifierPart(m_t.at(m_i + w.size())))
            return false;
        m_i += w.size();
        return true;
    }

    QString identifier()
    {
        const qsizetype start = m_i;
        // Returns an empty string when the current character cannot be part of a name, so callers
        // check identifierStart first.
        while (!atEnd() && identifierPart(m_t.at(m_i)))
            ++m_i;
        return m_t.mid(start, m_i - start).toString();
    }

    // Guards the recursion of the parser itself.
    struct Level
    {
        Parser& p;
        // Built at the top of factor, so each nested parenthesis, sign or not adds a level, and
        // every return path undoes it.
        explicit Level(Parser& parser) : p(parser) { ++p.m_level; }
        ~Level() { --p.m_level; }
        // Tested after the increment, so MaxExpressionDepth nested factors are still allowed.
        bool tooDeep() const { return p.m_level > MaxExpressionDepth; }
    };

    int binary(Op op, int left, int right)
    {
        // A failed right operand returns -1 without a second message; the left one was already
        // checked by the caller's loop.
        if (right < 0)
            return -1;
        Program::Node node;
        node.kind = NodeKind::Binary;
        node.op = quint8(op);
        node.a = left;
        node.b = right;
        return add(std::move(node));
    }

    int expression()
    {
        // Lowest precedence: comparisons, left to right, so a < b = c compares the result of a < b
        // with c.
        int left = simple();
        while (left >= 0) {
            skipSpace();
            Op op;
            // Two-character operators are tried before the one-character operators they begin
            // with.
            if (peek() == QLatin1Char('<') && peek(1) == QLatin1Char('>')) {
                op = Op::NotEqual;
                m_i += 2;
            } else if (peek() == QLatin1Char('<') && peek(1) == QLatin1Char('=')) {
                op = Op::LessEqual;
                m_i += 2;
            } else if (peek() == QLatin1Char('>') && peek(1) == QLatin1Char('=')) {
                op = Op::GreaterEqual;
                m_i += 2;
            } else if (peek() == QLatin1Char('<')) {
                op = Op::Less;
                ++m_i;
            } else if (peek() == QLatin1Char('>')) {
                op = Op::Greater;
                ++m_i;
            } else if (peek() == QLatin1Char('=')) {
                op = Op::Equal;
                ++m_i;
            } else {
                break;
            }
            left = binary(op, left, simple());
        }
        return left;
    }

    int simple()
    {
        // Middle precedence: + - or xor; because and is parsed in term, a or b and c means a or (b
        // and c).
        int left = term();
        while (left >= 0) {
            skipSpace();
            Op op;
            if (peek() == QLatin1Char('+')) {
                op = Op::Add;
                ++m_i;
            } else if (peek() == QLatin1Char('-')) {
                op = Op::Subtract;
                ++m_i;
            } else if (word(QLatin1String("or"))) {
                op = Op::Or;
            } else if (word(QLatin1String("xor"))) {
                op = Op::Xor;
            } else {
                break;
            }
            left = binary(op, left, term());
        }
        return left;
    }

    int term()
    {
        // Highest binary precedence: * / div mod and, left to right.
        int left = factor();
        while (left >= 0) {
            skipSpace();
            Op op;
            if (peek() == QLatin1Char('*')) {
                op = Op::Multiply;
                ++m_i;
            } else if (peek() == QLatin1Char('/')) {
                op = Op::Divide;
                ++m_i;
            } else if (word(QLatin1String("div"))) {
                op = Op::IntDivide;
            } else if (word(QLatin1String("mod"))) {
                op = Op::Modulo;
            } else if (word(QLatin1String("and"))) {
                op = Op::And;
            } else {
                break;
            }
            left = binary(op, left, factor());
        }
        return left;
    }

    int unary(Op op, int operand)
    {
        if (operand < 0)
            return -1;
        Program::Node node;
        node.kind = NodeKind::Unary;
        node.op = quint8(op);
        node.a = operand;
        return add(std::move(node));
    }

    int factor()
    {
        const Level level(*this);
        if (level.tooDeep())
            return fail(QStringLiteral("表达式嵌套太深（超过 %1 层）").arg(MaxExpressionDepth));
        skipSpace();
        if (atEnd())
            return fail(QStringLiteral("表达式不完整"));
        const QChar c = peek();
        // Parentheses add no node; the inner expression's node is returned as it is.
        if (c == QLatin1Char('(')) {
            ++m_i;
            const int inner = expression();
            if (inner < 0)
                return -1;
            skipSpace();
            if (peek() != QLatin1Char(')'))
                return fail(QStringLiteral("括号没有闭合"));
            ++m_i;
            return inner;
        }
        if (c == QLatin1Char('-')) {
            ++m_i;
            // Minus takes a single factor, so -2*3 is (-2)*3, and it nests, so --2 is 2.
            return unary(Op::Negate, factor());
        }
        if (c == QLatin1Char('+')) {
            ++m_i;
            // Unary plus adds no node.
            return factor();
        }
        if (word(QLatin1String("not")))
            return unary(Op::Not, factor());
        if (c.isDigit())
            return number();
        // A '#' begins text only when a digit follows, leaving the '#' after names like Page# to
        // name().
        if (c == QLatin1Char('\'') || (c == QLatin1Char('#') && peek(1).isDigit()))
            return text();
        if (c == QLatin1Char('<'))
            return reference();
        if (identifierStart(c))
            return name();
        return fail(QStringLiteral("“%1”处不是表达式").arg(shown(m_t.mid(m_i))));
    }

    int number()
    {
        // Digits, then a fraction only if a digit follows the dot, then an exponent only if digits
        // follow, so "2e" stops before the e.
        const qsizetype start = m_i;
        while (peek().isDigit())
            ++m_i;
        if (peek() == QLatin1Char('.') && peek(1).isDigit()) {
            ++m_i;
            while (peek().isDigit())
                ++m_i;
        }
        if ((peek() == QLatin1Char('e') || peek() == QLatin1Char('E')) &&
            (peek(1).isDigit() ||
             ((peek(1) == QLatin1Char('+') || peek(1) == QLatin1Char('-')) && peek(2).isDigit()))) {
            m_i += 2;
            while (peek().isDigit())
                ++m_i;
        }
        bool ok = false;
        const double value = m_t.mid(start, m_i - start).toDouble(&ok);
        // A value too large for a double, such as 1e999, fails here instead of compiling to
        // infinity.
        if (!ok || !std::isfinite(value))
            return fail(QStringLiteral("数字 %1 超出范围").arg(shown(m_t.mid(start, m_i - start))));
        return constant(value);
    }

    // 'text', with '' for a quote, joined to character codes beside it: 'a'#13#10'b'.
    int text()
    {
        QString value;
        while (true) {
            if (peek() == QLatin1Char('\'')) {
                ++m_i;
                while (true) {
                    if (atEnd())
                        return fail(QStringLiteral("引号没有闭合"));
                    const QChar c = m_t.at(m_i++);
                    // A doubled quote adds one quote and carries on, a single one ends the
                    // segment: 'it''s' gives it's.
                    if (c == QLatin1Char('\'')) {
                        if (peek() != QLatin1Char('\''))
                            break;
                        ++m_i;
                    }
                    value += c;
                }
            } else if (peek() == QLatin1Char('#') && peek(1).isDigit()) {
                ++m_i;
                char32_t code = 0;
                while (peek().isDigit()) {
                    // The range is checked after every digit, so a long run of digits fails at the
                    // first value above the Unicode maximum instead of overflowing.
                    code = code * 10 + char32_t(m_t.at(m_i++).digitValue());
                    if (code > 0x10FFFF)
                        return fail(QStringLiteral("字符代码超出范围"));
                }
                // Code zero and lone surrogate codes are refused.
                if (code == 0 || QChar::isSurrogate(code))
                    return fail(QStringLiteral("字符代码 #%1 不能打印").arg(code));
                value += QString::fromUcs4(&code, 1);
            } else {
                break;
            }
            // The length limit applies to the joined text after each segment.
            if (value.size() > MaxExpressionText)
                return fail(QStringLiteral("文字太长"));
        }
        return constant(value);
    }

    int field(const QString& datasetName, const QString& fieldName)
    {
        const DatasetList* datasets = m_b.scope->datasets;
        // Names become dataset and field indexes at compile time; evaluation indexes
        // context.datasets with these numbers, so it must be the list the expression was compiled
        // against.
        const int dataset = datasets ? datasetIndex(*datasets, datasetName) : -1;
        if (dataset < 0)
            return fail(QStringLiteral("没有数据集 %1").arg(datasetName));
        const int index = datasets->at(dataset).fieldIndex(fieldName);
        if (index < 0)
            return fail(QStringLiteral("数据集 %1 没有字段 %2").arg(datasetName, fieldName));
        Program::Node node;
        node.kind = NodeKind::Field;
        node.a = dataset;
        node.b = index;
        return add(std::move(node));
    }

    // After "dataset": ."field" or .field; m_i is at the dot.
    int fieldAfterDot(const QString& datasetName)
    {
        ++m_i;
        skipSpace();
        // A quoted field name runs to the next double quote and may hold blanks, dots or signs.
        if (peek() == QLatin1Char('"')) {
            const qsizetype end = m_t.indexOf(QLatin1Char('"'), m_i + 1);
            if (end < 0)
                return fail(QStringLiteral("字段名的引号没有闭合"));
            const QString fieldName = m_t.mid(m_i + 1, end - m_i - 1).toString();
            m_i = end + 1;
            return field(datasetName, fieldName);
        }
        if (identifierStart(peek()))
            return field(datasetName, identifier());
        return fail(QStringLiteral("数据集 %1 后面缺少字段名").arg(datasetName));
    }

    // The variable of that name written out, NotAVariable when there is none.
    int variableByName(QStringView name)
    {
        const VariableList* variables = m_b.scope->variables;
        const int index = variables ? variables->indexOf(name) : -1;
        if (index < 0)
            return NotAVariable;
        const ReportVariable& variable = variables->items.at(index);
        // A variable already being expanded means a cycle: with A = <B>+1 and B = <A>, expanding A
        // fails when B reaches A.
        for (const QString& open : std::as_const(m_b.variables)) {
            if (sameName(open, variable.name))
                return fail(QStringLiteral("变量 %1 引用了它自己").arg(variable.name));
        }
        // A variable with an empty value gives an empty value, not an error.
        if (variable.value.trimmed().isEmpty())
            return constant(QVariant());
        if (variable.value.size() > MaxExpressionLength)
            return fail(QStringLiteral("变量 %1 的表达式太长").arg(variable.name));
        // The variable's text is parsed into the same node pool one level deeper, so a variable
        // used twice is compiled twice; its name stays on the stack only for that parse.
        m_b.variables.append(variable.name);
        Parser inner(m_b, variable.value, m_level + 1);
        const int node = inner.parseWhole();
        m_b.variables.removeLast();
        // Inner errors are prefixed with the variable's name, so a failure several variables deep
        // shows the whole chain.
        if (node < 0)
            return fail(QStringLiteral("变量 %1：%2").arg(variable.name, inner.error()));
        return node;
    }

    // <dataset."field">, <dataset.field>, <variable>, <Page#> …
    int reference()
    {
        ++m_i;
        qsizetype end = m_i;
        bool quoted = false;
        // The closing '>' is the first one outside double quotes, so a quoted field name may
        // contain '>'.
        for (; end < m_t.size(); ++end) {
            const QChar c = m_t.at(end);
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (c == QLatin1Char('>') && !quoted)
                break;
        }
        if (end >= m_t.size())
            return fail(QStringLiteral("尖括号 < 没有闭合"));
        const QStringView content = m_t.mid(m_i, end - m_i).trimmed();
        m_i = end + 1;
        if (content.isEmpty())
            return fail(QStringLiteral("尖括号里是空的"));
        // The whole content is tried as a variable name first, so a name with blanks such as <Shop
        // name> works.
        const int variable = variableByName(content);
        if (variable != NotAVariable)
            return variable;
        // A fresh parser over just the content shares the builder and must consume all of it.
        Parser inner(m_b, content, m_level);
        const int node = inner.referenceName();
        return node < 0 ? fail(inner.error()) : node;
    }

    // The whole text as one name, a field or a value of the engine.
    int referenceName()
    {
        if (!identifierStart(peek()))
            return fail(QStringLiteral("不认识的名称 <%1>").arg(shown(m_t)));
        const QString first = identifier();
        skipSpace();
        int node = -1;
        if (peek() == QLatin1Char('.')) {
            node = fieldAfterDot(first);
        } else {
            // Inside angle brackets the '#' after a system name is optional: <Page#> and <Page>
            // give the same node.
            if (peek() == QLatin1Char('#'))
                ++m_i;
            node = systemValue(first);
            if (node == NotAVariable)
                return fail(QStringLiteral("不认识的名称 <%1>").arg(shown(m_t)));
        }
        skipSpace();
        if (node >= 0 && !atEnd())
            return fail(QStringLiteral("不认识的名称 <%1>").arg(shown(m_t)));
        return node;
    }

    // Page, Line, TotalPages, Now, Date, Time, Value; NotAVariable for other names.
    int systemValue(const QString& name)
    {
        for (const SystemName& system : SystemNames) {
            if (sameName(name, system.name)) {
                Program::Node node;
                node.kind = system.kind;
                return add(std::move(node));
            }
        }
        // Value is known only when the scope says a value is supplied; otherwise the name is not a
        // system name at all.
        if (m_b.scope->knowsValue && sameName(name, QLatin1String("Value"))) {
            Program::Node node;
            node.kind = NodeKind::Value;
            return add(std::move(node));
        }
        return NotAVariable;
    }

    int name()
    {
        const qsizetype start = m_i;
        const QString first = identifier();
        // Page#, Line#, TotalPages#.
        if (peek() == QLatin1Char('#') && !peek(1).isDigit()) {
            ++m_i;
            const int node = systemValue(first);
            if (node == NotAVariable)
                return fail(QStringLiteral("不认识的名称 %1#").arg(first));
            return node;
        }
        // Spaces may come between a name and '.' or '('; if neither follows, the position goes
        // back to just after the name.
        const qsizetype afterName = m_i;
        skipSpace();
        if (peek() == QLatin1Char('.'))
            return fieldAfterDot(first);
        if (peek() == QLatin1Char('('))
            return call(first);
        m_i = afterName;
        // True and False are tested before variables, so bare True and False are always the
        // constants.
        if (sameName(first, QLatin1String("True")))
            return constant(true);
        if (sameName(first, QLatin1String("False")))
            return constant(false);
        const int variable = variableByName(first);
        if (variable != NotAVariable)
            return variable;
        const int system = systemValue(first);
        if (system != NotAVariable)
            return system;
        // A function name written without parentheses gets its own message instead of "unknown
        // name".
        for (const FunctionInfo& f : Functions) {
            if (sameName(first, f.name))
                return fail(QStringLiteral("函数 %1 缺少参数").arg(first));
        }
        m_i = start;
        return fail(QStringLiteral("不认识的名称 %1").arg(shown(first)));
    }

    // The arguments of a call, m_i at "(": each parsed by `argument`.
    template <typename Each> bool arguments(Each&& argument)
    {
        // Empty parentheses give zero arguments without calling argument at all; otherwise each
        // comma-separated argument is handed to the callback, which decides whether that index is
        // allowed.
        ++m_i;
        skipSpace();
        if (peek() == QLatin1Char(')')) {
            ++m_i;
            return true;
        }
        for (int index = 0;; ++index) {
            if (!argument(index))
                return false;
            skipSpace();
            if (peek() == QLatin1Char(',')) {
                ++m_i;
                continue;
            }
            if (peek() == QLatin1Char(')')) {
                ++m_i;
                return true;
            }
            fail(atEnd() ? QStringLiteral("函数的括号没有闭合")
                         : QStringLiteral("“%1”处缺少逗号或右括号").arg(shown(m_t.mid(m_i))));
            return false;
        }
    }

    int call(const QString& name)
    {
        // Aggregates are tried first, then Now, Date and Time with empty parentheses, so Now()
        // works while Page() is reported as an unknown function.
        for (const AggregateInfo& a : Aggregates) {
            if (sameName(name, a.name))
                return aggregate(a);
        }
        for (const SystemName& system : SystemNames) {
            if (sameName(name, system.name) &&
                (system.kind == NodeKind::Now || system.kind == NodeKind::Today ||
                 system.kind == NodeKind::TimeOfDay)) {
                // Any argument at all fails, so only empty parentheses pass.
                const bool none = arguments([&](int) {
                    fail(QStringLiteral("函数 %1 没有参数").arg(name));
                    return false;
                });
                if (!none)
                    return -1;
                return systemValue(name);
            }
        }
        const FunctionInfo* info = nullptr;
        for (const FunctionInfo& f : Functions) {
            if (sameName(name, f.name))
                info = &f;
        }
        if (!info)
            return fail(QStringLiteral("不认识的函数 %1").arg(shown(name)));
        Program::Node node;
        node.kind = NodeKind::Call;
        node.op = quint8(info->function);
        // Each argument is a full expression; the count is checked only after all parse, so the
        // message can give the number actually written.
        if (!arguments([&](int) {
                const int argument = expression();
                node.arguments.append(argument);
                return argument >= 0;
            }))
            return -1;
        if (node.arguments.size() != info->arguments)
            return fail(QStringLiteral("函数 %1 需要 %2 个参数，这里有 %3 个")
                            .arg(info->name)
                            .arg(info->arguments)
                            .arg(node.arguments.size()));
        return add(std::move(node));
    }

    // SUM(expression [, band [, flags]]), COUNT([band [, flags]]).
    int aggregate(const AggregateInfo& info)
    {
        // Aggregates need a collection in the scope to register with; expressions compiled without
        // one refuse them.
        if (!m_b.scope->aggregates)
            return fail(QStringLiteral("这里不能用合计函数 %1").arg(info.name));
        if (m_b.inAggregate)
            return fail(QStringLiteral("合计函数 %1 不能套在另一个合计函数里").arg(info.name));
        const bool counts = info.kind == AggregateKind::Count;
        PendingAggregate pending{-1, info.kind, -1, QString(), 0};
        // COUNT has no value argument, so its band name is argument 0, while for SUM and the
        // others the band is argument 1: SUM(<ds."Amount">, MasterData1, 1) gives band MasterData1
        // and flags 1.
        const int bandAt = counts ? 0 : 1;
        // Set for the argument parse and cleared after it, whether it succeeded or not.
        m_b.inAggregate = true;
        const bool ok = arguments([&](int index) {
            skipSpace();
            if (index < bandAt) {
                pending.argument = expression();
                return pending.argument >= 0;
            }
            if (index == bandAt) {
                if (!identifierStart(peek())) {
                    fail(QStringLiteral("%1 的参数应是数据区域的名称").arg(info.name));
                    return false;
                }
                pending.band = identifier();
                return true;
            }
            // Flags are read as at most three digits; "1234" reads 123 and then fails at the 4 as
            // a missing comma or parenthesis.
            if (index == bandAt + 1 && peek().isDigit()) {
                const qsizetype start = m_i;
                while (peek().isDigit() && m_i - start < 3)
                    ++m_i;
                pending.flags = m_t.mid(start, m_i - start).toInt();
                return true;
            }
            fail(QStringLiteral("%1 的参数太多或不对").arg(info.name));
            return false;
        });
        m_b.inAggregate = false;
        if (!ok)
            return -1;
        // SUM() and the like with empty parentheses end up here with no argument.
        if (!counts && pending.argument < 0)
            return fail(QStringLiteral("%1 缺少要合计的表达式").arg(info.name));
        Program::Node node;
        node.kind = NodeKind::Aggregate;
        // The node's a stays -1 until compile registers the aggregate and writes its slot in.
        pending.node = add(std::move(node));
        if (pending.node < 0)
            return -1;
        m_b.aggregates.append(pending);
        return pending.node;
    }

    Builder& m_b;
    QStringView m_t;
    qsizetype m_i = 0;
    int m_level = 0;
    QString m_error;
};

// ---------------------------------------------------------------------------
// Values

enum class Kind
{
    Empty,
    Number,
    Text,
    Truth,
    Moment,
};

Kind kindOf(const QVariant& v)
{
    // Null or invalid is Empty and anything HoldsNumber accepts is Number; the rest go by type,
    // with every unlisted type counted as Text.
    if (!v.isValid() || v.isNull())
        return Kind::Empty;
    if (HoldsNumber(v))
        return Kind::Number;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Kind::Truth;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return Kind::Moment;
    default:
        return Kind::Text;
    }
}

const QDateTime& serialEpoch()
{
    // Day zero of the serial day scale, so 1 January 1900 is serial 2.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}

// Days since 30 December 1899, as the format counts moments.
double serialOf(const QDateTime& moment)
{
    // The fraction carries the time of day: noon on the day after the epoch is 1.5.
    return double(serialEpoch().msecsTo(moment)) / 86400000.0;
}

// Text that reads as a number counts as one beside a number.
bool readsAsNumber(const QVariant& v)
{
    const Kind k = kindOf(v);
    // Truth values count as numbers, and so does text that ToNumber accepts.
    return k == Kind::Number || k == Kind::Truth || (k == Kind::Text && ToNumber(v).has_value());
}

// Walks the node pool recursively from a root; the first error sticks in error and makes every
// later step give an empty value.
struct Evaluator
{
    const Program& program;
    const EvalContext& context;
    QString error;

    QVariant fail(const QString& message)
    {
        if (error.isEmpty())
            error = message;
        return QVariant();
    }

    bool number(const QVariant& v, double* out)
    {
        // Empty reads as 0 and a moment as its serial day, so an empty field times 2 gives 0.
        if (kindOf(v) == Kind::Empty) {
            *out = 0;
            return true;
        }
        if (kindOf(v) == Kind::Moment) {
            *out = serialOf(*ToDateTime(v));
            return true;
        }
        const std::optional<double> n = ToNumber(v);
        if (!n) {
            fail(QStringLiteral("“%1”不是数字").arg(shown(PlainText(v))));
            return false;
        }
        *out = *n;
        return true;
    }

    bool integer(const QVariant& v, qint64* out)
    {
        double d = 0;
        if (!number(v, &d))
            return false;
        // Rounds to the nearest integer before the range check; the bound keeps the cast inside
        // qint64, and the negated test also catches NaN.
        d = std::nearbyint(d);
        if (!(std::fabs(d) < 9.2e18)) {
            fail(QStringLiteral("数字 %1 超出整数的范围").arg(FloatToStr(d)));
            return false;
        }
        *out = qint64(d);
        return true;
    }

    QVariant numeric(double d)
    {
        // Infinity or NaN from any arithmetic becomes an error, as with 1e300*1e300.
        if (!std::isfinite(d))
            return fail(QStringLiteral("计算结果超出数字的范围"));
        return d;
    }

    QVariant text(QString s)
    {
        if (s.size() > MaxExpressionText)
            return fail(QStringLiteral("计算出的文字太长（超过 %1 个字符）").arg(MaxExpressionText));
        return s;
    }

    QVariant shifted(const QVariant& moment, double days)
    {
        const QDateTime base = *ToDateTime(moment);
        // A plain date shifted by whole days stays a date, two days later for + 2; fractional days
        // or a date-time give a date-time rounded to the millisecond.
        if (moment.typeId() == QMetaType::QDate && days == std::floor(days) && std::fabs(days) < 1e7)
            return base.date().addDays(qint64(days));
        // Shifts of ten million days or more either way are refused before converting to
        // milliseconds.
        if (!(std::fabs(days) < 1e7))
            return fail(QStringLiteral("日期超出范围"));
        return base.addMSecs(qint64(std::llround(days * 86400000.0)));
    }

    QVariant add(const QVariant& a, const QVariant& b)
    {
        const Kind ka = kindOf(a), kb = kindOf(b);
        // An empty operand gives the other one unchanged, so an empty field plus 5 is 5 and plus
        // 'x' is 'x'.
        if (ka == Kind::Empty)
            return b;
        if (kb == Kind::Empty)
            return a;
        if (ka == Kind::Moment && kb == Kind::Moment)
            return fail(QStringLiteral("两个日期不能相加"));
        if (ka == Kind::Moment && readsAsNumber(b))
            return shifted(a, *ToNumber(b));
        if (kb == Kind::Moment && readsAsNumber(a))
            return shifted(b, *ToNumber(a));
        // Numbers add only when at least one side is not text: 2 + '3' gives 5, but '2' + '3'
        // joins to '23'.
        if (readsAsNumber(a) && readsAsNumber(b) && (ka != Kind::Text || kb != Kind::Text))
            return numeric(*ToNumber(a) + *ToNumber(b));
        return text(PlainText(a) + PlainText(b));
    }

    QVariant subtract(const QVariant& a, const QVariant& b)
    {
        const Kind ka = kindOf(a), kb = kindOf(b);
        if (ka == Kind::Moment && kb == Kind::Moment)
            return numeric(serialOf(*ToDateTime(a)) - serialOf(*ToDateTime(b)));
        double x = 0, y = 0;
        if (ka == Kind::Moment) {
            if (!number(b, &y))
                return QVariant();
            return shifted(a, -y);
        }
        // There is no text subtraction; text that is not a number fails here.
        if (!number(a, &x) || !number(b, &y))
            return QVariant();
        return numeric(x - y);
    }

    QVariant arithmetic(Op op, const QVariant& a, const QVariant& b)
    {
        // div and mod use operands rounded to integers and truncate towards zero, so 7 div -2 is
        // -3 and -7 mod 2 is -1.
        if (op == Op::IntDivide || op == Op::Modulo) {
            qint64 x = 0, y = 0;
            if (!integer(a, &x) || !integer(b, &y))
                return QVariant();
            if (y == 0)
                return fail(QStringLiteral("除数为零"));
            if (y == -1) // the one quotient beyond the range
                return op == Op::Modulo ? 0.0 : -double(x);
            return double(op == Op::IntDivide ? x / y : x % y);
        }
        double x = 0, y = 0;
        if (!number(a, &x) || !number(b, &y))
            return QVariant();
        if (op == Op::Multiply)
            return numeric(x * y);
        // Only Divide gets here, since Multiply has already returned.
        if (y == 0)
            return fail(QStringLiteral("除数为零"));
        return numeric(x / y);
    }

    static int compare(const QVariant& a, const QVariant& b) { return CompareValues(a, b); }

    static bool wholeNumber(const QVariant& v)
    {
        // Only values of number kind qualify, not text or truths; it decides between bitwise and
        // logical and, or, xor and not.
        if (kindOf(v) != Kind::Number)
            return false;
        const double d = v.toDouble();
        return d == std::floor(d) && std::fabs(d) < 9.2e18;
    }

    QVariant truth(const QVariant& v, bool* out)
    {
        // Only the message is set here; the truth value is in out and callers check error.
        bool ok = false;
        *out = IsTrue(v, &ok);
        if (!ok)
            return fail(QStringLiteral("“%1”不是真假值").arg(shown(PlainText(v))));
        return true;
    }

    QVariant logical(Op op, int leftNode, int rightNode)
    {
        const QVariant a = run(leftNode);
        if (!error.isEmpty())
            return QVariant();
        // and / or stop once the left side decides.
        if (kindOf(a) == Kind::Truth && op != Op::Xor) {
            const bool x = a.toBool();
            if (op == Op::And && !x)
                return false;
            if (op == Op::Or && x)
                return true;
        }
        const QVariant b = run(rightNode);
        if (!error.isEmpty())
            return QVariant();
        // Two whole numbers combine bitwise: 6 and 3 gives 2, and 6 or 3 gives 7.
        if (wholeNumber(a) && wholeNumber(b)) {
            const qint64 x = qint64(a.toDouble()), y = qint64(b.toDouble());
            return double(op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y));
        }
        bool x = false, y = false;
        // Both sides are converted before the check, and the first failing side's message is kept.
        truth(a, &x);
        truth(b, &y);
        if (!error.isEmpty())
            return QVariant();
        return op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y);
    }

    QVariant binary(const Program::Node& node)
    {
        const Op op = Op(node.op);
        // and, or and xor go through logical, which may skip the right side; all other operators
        // evaluate both sides left to right first.
        if (op == Op::And || op == Op::Or || op == Op::Xor)
            return logical(op, node.a, node.b);
        const QVariant a = run(node.a);
        if (!error.isEmpty())
            return QVariant();
        const QVariant b = run(node.b);
        if (!error.isEmpty())
            return QVariant();
        switch (op) {
        case Op::Add:
            return add(a, b);
        case Op::Subtract:
            return subtract(a, b);
        case Op::Multiply:
        case Op::Divide:
        case Op::IntDivide:
        case Op::Modulo:
            return arithmetic(op, a, b);
        case Op::Equal:
            // Comparisons always give a bool, by the rules of CompareValues.
            return compare(a, b) == 0;
        case Op::NotEqual:
            return compare(a, b) != 0;
        case Op::Less:
            return compare(a, b) < 0;
        case Op::Greater:
            return compare(a, b) > 0;
        case Op::LessEqual:
            return compare(a, b) <= 0;
        case Op::GreaterEqual:
            return compare(a, b) >= 0;
        default:
            return fail(QStringLiteral("不认识的运算"));
        }
    }

    QVariant unary(const Program::Node& node)
    {
        const QVariant a = run(node.a);
        if (!error.isEmpty())
            return QVariant();
        if (Op(node.op) == Op::Negate) {
            double x = 0;
            if (!number(a, &x))
                return QVariant();
            return numeric(-x);
        }
        // not on a whole number is the bitwise complement: not 0 gives -1.
        if (wholeNumber(a))
            return double(~qint64(a.toDouble()));
        bool x = false;
        truth(a, &x);
        if (!error.isEmpty())
            return QVariant();
        return !x;
    }

    QVariant moment(const QVariant& v, QDateTime* out)
    {
        std::optional<QDateTime> m = ToDateTime(v);
        if (!m || !m->isValid())
            return fail(QStringLiteral("“%1”不是日期").arg(shown(PlainText(v))));
        *out = *m;
        return true;
    }

    QVariant call(const Program::Node& node)
    {
        const Function function = Function(node.op);
        // IIF evaluates only the chosen branch, so IIF(<x> = 0, 0, 1/<x>) does not fail when x is
        // 0.
        if (function == Function::IIf) {
            const QVariant condition = run(node.arguments.at(0));
            if (!error.isEmpty())
                return QVariant();
            bool ok = false;
            const bool yes = IsTrue(condition, &ok);
            if (!ok)
                return fail(QStringLiteral("IIF 的条件“%1”不是真假值").arg(shown(PlainText(condition))));
            return run(node.arguments.at(yes ? 1 : 2));
        }
        // Other functions evaluate every argument first, stopping at the first error.
        QVariantList args;
        args.reserve(node.arguments.size());
        for (int argument : node.arguments) {
            args << run(argument);
            if (!error.isEmpty())
                return QVariant();
        }
        switch (function) {
        case Function::Copy: {
            const QString s = PlainText(args.at(0));
            qint64 start = 0, count = 0;
            if (!integer(args.at(1), &start) || !integer(args.at(2), &count))
                return QVariant();
            // Copy counts from 1, a start below 1 counts as 1, and the count is capped before mid
            // trims the rest: Copy('abcdef', 2, 3) is 'bcd'.
            start = std::max<qint64>(start, 1);
            if (count <= 0 || start > s.size())
                return QString();
            return s.mid(start - 1, qsizetype(std::min<qint64>(count, s.size())));
        }
        case Function::Length:
            return double(PlainText(args.at(0)).size());
        case Function::Trim: {
            const QString s = PlainText(args.at(0));
            qsizetype from = 0, to = s.size();
            // Strips every character at or below the space code from both ends, control characters
            // included.
            while (from < to && s.at(from).unicode() <= ' ')
                ++from;
            while (to > from && s.at(to - 1).unicode() <= ' ')
                --to;
            return s.mid(from, to - from);
        }
        case Function::UpperCase:
            return PlainText(args.at(0)).toUpper();
        case Function::LowerCase:
            return PlainText(args.at(0)).toLower();
        case Function::FormatFloat: {
            double x = 0;
            if (!number(args.at(1), &x))
                return QVariant();
            // FormatFloat takes the picture first and the number second.
            return text(FormatPicture(x, PlainText(args.at(0))));
        }
        case Function::FormatDateTime: {
            QDateTime m;
            moment(args.at(1), &m);
            if (!error.isEmpty())
                return QVariant();
            return text(FormatDateTime(m, PlainText(args.at(0))));
        }
        case Function::IntToStr: {
            qint64 n = 0;
            if (!integer(args.at(0), &n))
                return QVariant();
            return QString::number(n);
        }
        case Function::FloatToStr: {
            double x = 0;
            if (!number(args.at(0), &x))
                return QVariant();
            return FloatToStr(x);
        }
        case Function::DateToStr: {
            QDateTime m;
            moment(args.at(0), &m);
            if (!error.isEmpty())
                return QVariant();
            return FormatDateTime(m, QStringLiteral("ddddd"));
        }
        case Function::IIf:
            break;
        }
        return fail(QStringLiteral("不认识的函数"));
    }

    QVariant run(int index)
    {
        const Program::Node& node = program.nodes.at(index);
        switch (node.kind) {
        case NodeKind::Constant:
            return node.constant;
        case NodeKind::Field: {
            if (!context.datasets || node.a >= context.datasets->size())
                return fail(QStringLiteral("没有数据"));
            const ReportDataset& dataset = context.datasets->at(node.a);
            // Each dataset's current row comes from context.rows by dataset index, 0 when absent;
            // a row outside the dataset gives an empty value, not an error.
            const int row = context.rows ? context.rows->value(node.a, 0) : 0;
            if (row < 0 || row >= dataset.rows.size())
                return QVariant();
            return dataset.rows.at(row).value(node.b);
        }
        case NodeKind::Page:
            return context.page;
        case NodeKind::Line:
            return context.line;
        case NodeKind::TotalPages:
            // TotalPages evaluates to the text TotalPagesMark rather than a number; usesTotalPages
            // tells callers which expressions can produce it.
            return QString(TotalPagesMark);
        case NodeKind::Now:
            return context.now;
        case NodeKind::Today:
            return context.now.date();
        case NodeKind::TimeOfDay:
            return context.now.time();
        case NodeKind::Value:
            return context.value ? *context.value : QVariant();
        case NodeKind::Aggregate: {
            if (!context.aggregates)
                return fail(QStringLiteral("这里不能用合计函数"));
            QString reason;
            // node.a is the slot compile received from the aggregate collection.
            const QVariant value = context.aggregates->value(node.a, &reason);
            return reason.isEmpty() ? value : fail(reason);
        }
        case NodeKind::Unary:
            return unary(node);
        case NodeKind::Binary:
            return binary(node);
        case NodeKind::Call:
            return call(node);
        }
        return QVariant();
    }
};

} // namespace

// ---------------------------------------------------------------------------

Expression Expression::compile(const QString& text, const CompileScope& scope, QString* error)
{
    Expression expression;
    // Only the top text is measured here; variable texts are measured as they expand.
    if (text.size() > MaxExpressionLength) {
        *error = QStringLiteral("表达式太长（超过 %1 个字符）").arg(MaxExpressionLength);
        return expression;
    }
    // The expression and each aggregate's argument expression point into this one node pool with
    // different roots.
    auto program = std::make_shared<Program>();
    Builder builder;
    builder.program = program.get();
    builder.scope = &scope;
    Parser parser(builder, text, 0);
    const int root = parser.parseWhole();
    if (root < 0) {
        *error = parser.error();
        return expression;
    }
    expression.m_program = program;
    expression.m_root = root;
    // Registration runs only after the whole text parsed, in parse order; scope.aggregates is set
    // here because aggregate() refuses to parse without it, and COUNT gets an empty argument
    // expression.
    for (const PendingAggregate& pending : std::as_const(builder.aggregates)) {
        Expression argument;
        if (pending.argument >= 0) {
            argument.m_program = program;
            argument.m_root = pending.argument;
        }
        // The slot returned by the collection goes into the aggregate node's a, which run() later
        // hands to context.aggregates.
        program->nodes[pending.node].a =
            scope.aggregates->add(pending.kind, argument, pending.band, scope.ownerBand, pending.flags);
    }
    return expression;
}

QVariant Expression::evaluate(const EvalContext& context, QString* error) const
{
    // A default-built or failed Expression has no program, so evaluating it always fails.
    if (!m_program) {
        *error = QStringLiteral("表达式无法计算");
        return QVariant();
    }
    // Each evaluation has a fresh Evaluator, so no error carries over between calls.
    Evaluator evaluator{*m_program, context, QString()};
    QVariant value = evaluator.run(m_root);
    if (!evaluator.error.isEmpty()) {
        *error = evaluator.error;
        return QVariant();
    }
    return value;
}

bool Expression::usesTotalPages() const
{
    return m_program && m_program->usesTotalPages;
}

bool IsTrue(const QVariant& value, bool* ok)
{
    if (ok)
        *ok = true;
    // Empty is false and a number is true unless zero; text accepts only True, False or blank,
    // trimmed and ignoring case, and other text or a moment set ok to false.
    switch (kindOf(value)) {
    case Kind::Empty:
        return false;
    case Kind::Truth:
        return value.toBool();
    case Kind::Number:
        return value.toDouble() != 0;
    case Kind::Text: {
        const QString t = value.toString().trimmed();
        if (sameName(t, QLatin1String("True")))
            return true;
        if (t.isEmpty() || sameName(t, QLatin1String("False")))
            return false;
        break;
    }
    case Kind::Moment:
        break;
    }
    if (ok)
        *ok = false;
    return false;
}

int CompareValues(const QVariant& a, const QVariant& b)
{
    const Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == Kind::Empty && kb == Kind::Empty)
        return 0;
    // When either side is a moment and both convert, they compare as moments; otherwise the number
    // and text rules below apply.
    if (ka == Kind::Moment || kb == Kind::Moment) {
        const std::optional<QDateTime> x = ToDateTime(a), y = ToDateTime(b);
        if (x && y)
            return *x < *y ? -1 : (*x == *y ? 0 : 1);
    }
    // Values compare as numbers, empty counting as 0, unless both are text: 10 against '9' is
    // numeric and greater, but '10' against '9' compares as text and is less.
    const bool numbers = (readsAsNumber(a) || ka == Kind::Empty) && (readsAsNumber(b) || kb == Kind::Empty) &&
                         !(ka == Kind::Text && kb == Kind::Text);
    if (numbers) {
        const double x = ka == Kind::Empty ? 0 : *ToNumber(a);
        const double y = kb == Kind::Empty ? 0 : *ToNumber(b);
        return x < y ? -1 : (x == y ? 0 : 1);
    }
    // Text compares with QString::compare, by code unit and with case.
    const int c = PlainText(a).compare(PlainText(b));
    return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

int VariableList::indexOf(QStringView name) const
{
    for (int i = 0; i < items.size(); ++i) {
        // The first match ignoring case wins, matching how fromTemplate drops later duplicates.
        if (sameName(items.at(i).name, name))
            return i;
    }
    return -1;
}

VariableList VariableList::fromTemplate(const ReportTemplate& report)
{
    VariableList list;
    // Variables elements before and after the pages are both read, in that order.
    for (const QList<XmlNode>* nodes : {&report.nodesBeforePages, &report.nodesAfterPages}) {
        for (const XmlNode& node : *nodes) {
            if (!node.isElement() || !sameName(node.name, QLatin1String("Variables")))
                continue;
            for (const XmlNode& item : node.children) {
                if (!item.isElement())
                    continue;
                const QString name = item.attributes.value(u"Name");
                // A name starting with a space and no Value attribute is taken as a category
                // heading and skipped.
                const bool category =
                    name.startsWith(QLatin1Char(' ')) && !item.attributes.contains(u"Value");
                // Blank names and repeated names, ignoring case, are skipped, so the first
                // definition wins.
                if (name.trimmed().isEmpty() || category || list.indexOf(name) >= 0)
                    continue;
                list.items.append(ReportVariable{name, item.attributes.value(u"Value")});
            }
        }
    }
    return list;
}

} // namespace report
