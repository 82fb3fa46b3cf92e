// A recursive-descent parser and evaluator for filter texts.
#include "dataset/FilterExpression.h"

#include "db/DatabaseError.h"
#include "db/DateTime.h"
#include "db/QuotedText.h"
#include "db/Text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace docreg {

namespace {

// Turns a filter text into a tree once and then evaluates that tree against rows. tokenize()
// splits the text, Parser builds nodes by recursive descent, resolving field names and converting
// constants to the kind of the field they are compared with, so that type errors surface at parse
// time. evaluate() then walks the tree, fetching field values through the caller's row reader.
// Parser and evaluator share the Node and Operand types; neither the text nor the resolver is
// needed after parsing.
enum class TokenType { Name, Number, String, Operator, LeftParen, RightParen, End };

// For quoted text and bracketed names, `text` holds the body alone, while `position` still points
// at the opening character. The parser relies on this to tell [true], a field, from the literal
// true.
struct Token {
    TokenType type;
    std::string text;
    // Offset from 0 into the filter text; syntaxError() adds 1 for the reader.
    size_t position;
};

/// How deep brackets and NOTs may nest: far beyond any filter a person writes, well within the stack.
constexpr int kMaxNesting = 100;

/// The filter as a message quotes it: a text of any length would make an error box of any size.
std::string quoted(std::string_view text) {
    constexpr size_t kShown = 200;
    return "\"" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...\"" : "\"");
}

[[noreturn]] void syntaxError(std::string_view text, size_t position, std::string_view what) {
    throw DatabaseError("Invalid filter " + quoted(text) + ": " + std::string(what) + " at character " +
                        std::to_string(position + 1) + ".");
}

// For example, "[IsDO] = false" gives Name "IsDO" at 0, Operator "=" at 7, Name "false" at 9 and
// End at 14. Keywords and literals such as false come out as plain names; the parser decides what
// they mean.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos;
        } else if (c == '(' || c == ')') {
            tokens.push_back({c == '(' ? TokenType::LeftParen : TokenType::RightParen, std::string(1, c), pos});
            ++pos;
        } else if (c == '[' || c == '\'' || c == '"') {
            // No result means the closing character was not found; the error then points at the
            // opening one.
            std::optional<QuotedRun> quoted = readQuoted(text, pos);
            if (!quoted)
                syntaxError(text, pos, c == '[' ? "unclosed '['" : "unclosed quote");
            tokens.push_back({c == '[' ? TokenType::Name : TokenType::String, std::move(quoted->body), pos});
            pos = quoted->end;
        } else if ((c >= '0' && c <= '9') ||
                   (c == '-' && pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9')) {
            // Steps over the first digit or the minus sign, so "-12" is one token. Only whole
            // numbers are read: in "1.5" the dot is reported as unexpected.
            size_t start = pos++;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
            tokens.push_back({TokenType::Number, std::string(text.substr(start, pos - start)), start});
        } else if (c == '=' || c == '<' || c == '>' || c == '!') {
            size_t start = pos++;
            // A second '=' is taken after any of the four characters, '>' only after '<'. "=="
            // therefore becomes one token, which parseComparison() rejects as an unknown operator.
            if (pos < text.size() && (text[pos] == '=' || (c == '<' && text[pos] == '>')))
                ++pos;
            std::string op(text.substr(start, pos - start));
            if (op == "!")
                syntaxError(text, start, "unexpected '!'");
            tokens.push_back({TokenType::Operator, op, start});
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (static_cast<unsigned char>(c) & 0x80)) {
            // Bytes with the high bit set count as letters, so names in UTF-8 can stand without
            // brackets. The casts to unsigned char are needed because the character functions are
            // undefined for negative values.
            size_t start = pos;
            while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_' ||
                                         (static_cast<unsigned char>(text[pos]) & 0x80)))
                ++pos;
            tokens.push_back({TokenType::Name, std::string(text.substr(start, pos - start)), start});
        } else {
            syntaxError(text, pos, "unexpected '" + std::string(1, c) + "'");
        }
    }
    // The closing End token lets peek() work without a bounds check: no parse step advances past
    // it. Its position makes an error about a cut-off filter point just behind the last character.
    tokens.push_back({TokenType::End, {}, text.size()});
    return tokens;
}

enum class Comparison { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, IsNull, IsNotNull };

/// An operand after type checking: a field, or a constant already converted to the field's kind.
struct Operand {
    // When set, the value comes from the row and `constant` is ignored.
    std::optional<FilterExpression::FieldRef> field;
    // Stays NULL for the literal NULL.
    Value constant;
    FieldKind kind = FieldKind::Text;
};

} // namespace

// Which members count depends on `type`: And, Or and Not use `operands`, Compare uses the
// comparison and its two sides. The unused sides of the other nodes hold no field, so
// fieldIndexes() can look at them without checking the type.
struct FilterExpression::Node {
    enum class Type { And, Or, Not, Compare } type;
    /// And and Or hold every term of their chain, so a long chain is no deeper than one term; Not holds one.
    std::vector<std::unique_ptr<Node>> operands;
    Comparison comparison = Comparison::Equal;
    Operand a, b;
};

namespace {

using Node = FilterExpression::Node;

Value readOperand(const Operand& operand, const FilterExpression::RowReader& row) {
    if (!operand.field)
        return operand.constant;
    Value value = row(operand.field->index);
    // This makes "[IsDO] = false" match a row where the field was never set. It applies to IS NULL
    // as well, which is therefore false for a Boolean field. A constant NULL has already been
    // returned above and stays NULL.
    if (operand.kind == FieldKind::Boolean && value.isNull())
        return Value::integer(0);
    return value;
}

// Gives -1, 0 or 1. Neither value may be NULL; evaluate() rules that out before calling.
int compareValues(const Value& a, const Value& b, FieldKind kind) {
    // Numbers compare as numbers, so 9 comes before 10; as texts "10" would come first.
    if (a.isInteger() && b.isInteger())
        return a.asInteger() < b.asInteger() ? -1 : a.asInteger() > b.asInteger() ? 1 : 0;
    if (kind == FieldKind::DateTime) {
        // Normalised ISO texts order as the dates do.
        std::string da = a.isText() ? normalizedDate(a.asText()) : std::string();
        std::string db = b.isText() ? normalizedDate(b.asText()) : std::string();
        // If either side is not a readable date, both are compared as plain text below.
        if (!da.empty() && !db.empty())
            return da < db ? -1 : da > db ? 1 : 0;
    }
    // Also covers a number against a text, as when two fields of different kinds are compared: the
    // number is written in decimal, so 10 sorts before "9".
    std::string ta = a.isText() ? foldCase(a.asText()) : std::to_string(a.asInteger());
    std::string tb = b.isText() ? foldCase(b.asText()) : std::to_string(b.asInteger());
    return ta.compare(tb) < 0 ? -1 : ta.compare(tb) > 0 ? 1 : 0;
}

// Recursion goes one level down per NOT or per chain inside brackets, so the parser's nesting
// limit bounds the depth here too. And and Or stop at the first term that decides the result, and
// the fields of later terms are then not read.
bool evaluate(const Node& node, const FilterExpression::RowReader& row) {
    switch (node.type) {
    case Node::Type::And:
        return std::all_of(node.operands.begin(), node.operands.end(),
                           [&](const auto& operand) { return evaluate(*operand, row); });
    case Node::Type::Or:
        return std::any_of(node.operands.begin(), node.operands.end(),
                           [&](const auto& operand) { return evaluate(*operand, row); });
    case Node::Type::Not:
        // There is no third "unknown" result as in SQL: a comparison with NULL is false, so its
        // NOT is true. "NOT [Name] = 'x'" matches a row whose Name is NULL, whereas "[Name] <>
        // 'x'" does not.
        return !evaluate(*node.operands.front(), row);
    case Node::Type::Compare:
        break;
    }
    Value a = readOperand(node.a, row);
    // The NULL tests look at the left side alone and must be answered before the check below,
    // which makes a NULL operand fail.
    if (node.comparison == Comparison::IsNull)
        return a.isNull();
    if (node.comparison == Comparison::IsNotNull)
        return !a.isNull();
    Value b = readOperand(node.b, row);
    if (a.isNull() || b.isNull())
        return false;
    // A constant carries the kind of the field beside it, so the choice matters only between two
    // fields, where the left one's kind decides.
    int order = compareValues(a, b, node.a.field ? node.a.kind : node.b.kind);
    switch (node.comparison) {
    case Comparison::Equal:
        return order == 0;
    case Comparison::NotEqual:
        return order != 0;
    case Comparison::Less:
        return order < 0;
    case Comparison::LessEqual:
        return order <= 0;
    case Comparison::Greater:
        return order > 0;
    case Comparison::GreaterEqual:
        return order >= 0;
    default:
        return false;
    }
}

// Looks one token ahead. Each parse method starts at the current token and leaves `pos_` on the
// first token it did not use. Precedence follows from the call order: parseOr() calls parseAnd(),
// which calls parseUnary(), which ends in a comparison or goes back to parseOr() for brackets.
class Parser {
public:
    // The whole text is split here, so a stray character or unclosed quote is reported before any
    // field name is resolved.
    Parser(std::string_view text, const FilterExpression::FieldResolver& resolve)
        : text_(text), tokens_(tokenize(text)), resolve_(resolve) {}

    std::unique_ptr<Node> parseAll() {
        auto root = parseOr();
        // A complete expression may be followed by nothing else; this catches a surplus ")" or a
        // missing AND, as in "[A] = 1 [B] = 2".
        if (peek().type != TokenType::End)
            syntaxError(text_, peek().position, "unexpected \"" + peek().text + "\"");
        return root;
    }

private:
    const Token& peek() const { return tokens_[pos_]; }
    // Quoted text has another token type, so 'and' in quotes is no keyword either.
    bool isKeyword(const Token& token, std::string_view word) const {
        return token.type == TokenType::Name && equalsIgnoreCase(token.text, word) &&
               text_[token.position] != '['; // a bracketed name is never a keyword
    }

    /// The terms `parseTerm` reads, joined by `keyword`, as one node of `type`; a single term as itself.
    template <typename ParseTerm>
    std::unique_ptr<Node> parseChain(Node::Type type, std::string_view keyword, ParseTerm parseTerm) {
        auto first = parseTerm();
        if (!isKeyword(peek(), keyword))
            return first;
        auto node = std::make_unique<Node>();
        node->type = type;
        node->operands.push_back(std::move(first));
        // "a AND b AND c" ends as one node with three operands, not as two nested pairs.
        while (isKeyword(peek(), keyword)) {
            ++pos_;
            node->operands.push_back(parseTerm());
        }
        return node;
    }

    // Its terms are whole AND chains, so "a OR b AND c" means "a OR (b AND c)".
    std::unique_ptr<Node> parseOr() {
        return parseChain(Node::Type::Or, "OR", [this] { return parseAnd(); });
    }

    std::unique_ptr<Node> parseAnd() {
        return parseChain(Node::Type::And, "AND", [this] { return parseUnary(); });
    }

    /// One level deeper for the nested part the current token opens, which it passes; an error naming that
    /// token past kMaxNesting, before the stack runs out.
    void enterNesting() {
        // Level 100 is accepted and level 101 throws. The token is passed only after the check, so
        // that the error can still name its position. Each successful call needs a matching
        // decrement once the nested part is read; after an error the parser is abandoned, so the
        // count need not be restored.
        if (++nesting_ > kMaxNesting)
            syntaxError(text_, peek().position,
                        "brackets and NOT nest deeper than " + std::to_string(kMaxNesting) + " levels");
        ++pos_;
    }

    std::unique_ptr<Node> parseUnary() {
        if (isKeyword(peek(), "NOT")) {
            enterNesting();
            auto node = std::make_unique<Node>();
            node->type = Node::Type::Not;
            // Reads one unary term, so NOT covers a whole comparison but stops at AND: "NOT a = 1
            // AND b = 2" negates only the first test.
            node->operands.push_back(parseUnary());
            --nesting_;
            return node;
        }
        if (peek().type == TokenType::LeftParen) {
            enterNesting();
            // Brackets leave no node of their own; the inner expression takes their place in the
            // tree.
            auto inner = parseOr();
            --nesting_;
            if (peek().type != TokenType::RightParen)
                syntaxError(text_, peek().position, "')' expected");
            ++pos_;
            return inner;
        }
        return parseComparison();
    }

    /// A raw operand before type checking: a field or a literal token.
    struct RawOperand {
        std::optional<FilterExpression::FieldRef> field;
        Token token;
    };

    RawOperand parseOperand() {
        // The reference stays valid after `pos_` moves on, because the token list does not change
        // once it is built.
        const Token& token = peek();
        if (token.type == TokenType::End)
            syntaxError(text_, token.position, "operand expected");
        if (token.type != TokenType::Name && token.type != TokenType::Number && token.type != TokenType::String)
            syntaxError(text_, token.position, "unexpected \"" + token.text + "\"");
        ++pos_;
        // Brackets force a field name, so a field called "null" can be written as [null]; without
        // them true, false and null are literals.
        bool bracketed = token.type == TokenType::Name && text_[token.position] == '[';
        if (token.type == TokenType::Name &&
            (bracketed || !(equalsIgnoreCase(token.text, "true") || equalsIgnoreCase(token.text, "false") ||
                            equalsIgnoreCase(token.text, "null")))) {
            auto field = resolve_(token.text);
            if (!field)
                throw DatabaseError("Invalid filter " + quoted(text_) + ": no field named \"" + token.text + "\".");
            return {field, token};
        }
        // A literal stays a raw token for now: its type depends on the other side, which may not
        // have been read yet.
        return {std::nullopt, token};
    }

    // `otherKind` matters only for literals; a field keeps its own kind. Two fields of different
    // kinds are thus accepted and left to compareValues().
    Operand typed(const RawOperand& raw, FieldKind otherKind) {
        Operand operand;
        if (raw.field) {
            operand.field = raw.field;
            operand.kind = raw.field->kind;
            return operand;
        }
        operand.kind = otherKind;
        const Token& token = raw.token;
        if (token.type == TokenType::Name) {
            // The constant stays NULL for a field of any kind, so "[A] = NULL" parses but matches
            // no row; only IS NULL finds empty values.
            if (equalsIgnoreCase(token.text, "null"))
                return operand;
            operand.constant = Value::integer(equalsIgnoreCase(token.text, "true") ? 1 : 0);
            // The bare words TRUE and FALSE fit Boolean fields only, while a quoted 'true' may
            // also be compared with a text field.
            if (otherKind != FieldKind::Boolean)
                typeError(token, otherKind);
            return operand;
        }
        if (storedAsInteger(otherKind)) {
            auto number = parseInteger(token.text);
            // The quoted words 'true' and 'false' are accepted for a Boolean field as well as
            // numbers.
            if (!number && otherKind == FieldKind::Boolean) {
                if (equalsIgnoreCase(token.text, "true") || equalsIgnoreCase(token.text, "false"))
                    number = equalsIgnoreCase(token.text, "true") ? 1 : 0;
            }
            if (!number)
                typeError(token, otherKind);
            // Any number but 0 becomes 1 for a Boolean field, so "[IsDO] = 5" means the same as
            // "[IsDO] = true". Without this, 5 would never equal a stored 1.
            operand.constant = Value::integer(otherKind == FieldKind::Boolean ? (*number != 0) : *number);
            return operand;
        }
        // Only checks that the text is a date; it is kept as typed, and compareValues() normalises
        // both sides for each row.
        if (otherKind == FieldKind::DateTime && !DateTime::parse(token.text))
            typeError(token, otherKind);
        // A number compared with a text field also lands here and stays text, so "[Name] = 12"
        // looks for the text "12".
        operand.constant = Value::text(token.text);
        return operand;
    }

    [[noreturn]] void typeError(const Token& token, FieldKind kind) {
        throw DatabaseError("Invalid filter " + quoted(text_) + ": " + token.text + " cannot be compared with a " +
                            std::string(fieldKindName(kind)) + " field.");
    }

    // Reads either "field IS [NOT] NULL" or "operand operator operand". The operands are typed
    // last, since a literal on the left may need the kind of a field on the right.
    std::unique_ptr<Node> parseComparison() {
        auto node = std::make_unique<Node>();
        node->type = Node::Type::Compare;
        RawOperand left = parseOperand();
        if (isKeyword(peek(), "IS")) {
            ++pos_;
            bool negated = false;
            if (isKeyword(peek(), "NOT")) {
                ++pos_;
                negated = true;
            }
            if (!isKeyword(peek(), "NULL"))
                syntaxError(text_, peek().position, "NULL expected");
            ++pos_;
            // Checked once the whole IS phrase is read, yet the error points back at the literal
            // in front of it.
            if (!left.field)
                syntaxError(text_, left.token.position, "a field name expected before IS");
            node->comparison = negated ? Comparison::IsNotNull : Comparison::IsNull;
            // The right side keeps its defaults, as evaluate() answers NULL tests without reading
            // it.
            node->a = typed(left, left.field->kind);
            return node;
        }
        const Token& op = peek();
        if (op.type != TokenType::Operator)
            syntaxError(text_, op.position, "comparison operator expected");
        ++pos_;
        if (op.text == "=")
            node->comparison = Comparison::Equal;
        else if (op.text == "<>" || op.text == "!=")
            node->comparison = Comparison::NotEqual;
        else if (op.text == "<")
            node->comparison = Comparison::Less;
        else if (op.text == "<=")
            node->comparison = Comparison::LessEqual;
        else if (op.text == ">")
            node->comparison = Comparison::Greater;
        else if (op.text == ">=")
            node->comparison = Comparison::GreaterEqual;
        else
            syntaxError(text_, op.position, "unknown operator \"" + op.text + "\"");
        RawOperand right = parseOperand();
        // Without a field there is no kind to convert the constants to, so "1 = 1" is rejected.
        if (!left.field && !right.field)
            syntaxError(text_, left.token.position, "a comparison needs a field");
        // The sides are not swapped when the field stands on the right: "5 < [A]" converts 5 to
        // the kind of A and compares in the order written.
        FieldKind kind = left.field ? left.field->kind : right.field->kind;
        node->a = typed(left, kind);
        node->b = typed(right, kind);
        return node;
    }

    // Text and resolver are borrowed from the caller, so the parser must not outlive the call to
    // FilterExpression::parse() that creates it.
    std::string_view text_;
    std::vector<Token> tokens_;
    const FilterExpression::FieldResolver& resolve_;
    size_t pos_ = 0;
    // Brackets and NOTs open at the moment; those already closed no longer count.
    int nesting_ = 0;
};

} // namespace

FilterExpression::FilterExpression(std::unique_ptr<Node> root) : root_(std::move(root)) {}
// The moves and the destructor are defined here because the header only declares Node, and
// unique_ptr needs the complete type to delete it. A moved-from expression holds no tree: it may
// be assigned to or destroyed, but not matched or asked for its fields.
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;
FilterExpression::~FilterExpression() = default;

FilterExpression FilterExpression::parse(std::string_view text, const FieldResolver& resolve) {
    // Gives blank text its own message; the parser would report a missing operand instead.
    if (trim(text).empty())
        throw DatabaseError("Invalid filter: the text is empty.");
    Parser parser(text, resolve);
    return FilterExpression(parser.parseAll());
}

// Calls `row` for each field operand it reaches, so a field named twice may be fetched twice for
// one row.
bool FilterExpression::matches(const RowReader& row) const {
    return evaluate(*root_, row);
}

std::vector<int> FilterExpression::fieldIndexes() const {
    std::vector<int> fields;
    // An explicit stack replaces recursion. The last operand pushed is visited first, so the
    // indexes do not follow the text: "[A] = 1 AND [B] = 2" gives B before A.
    std::vector<const Node*> pending = {root_.get()};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        for (const std::unique_ptr<Node>& operand : node->operands)
            pending.push_back(operand.get());
        // Constants have no field and are skipped; the search through `fields` keeps an index from
        // being added twice.
        for (const Operand* operand : {&node->a, &node->b})
            if (operand->field && std::find(fields.begin(), fields.end(), operand->field->index) == fields.end())
                fields.push_back(operand->field->index);
    }
    return fields;
}

} // namespace docreg
