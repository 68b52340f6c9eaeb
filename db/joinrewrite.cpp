/*
 * Rewrites the first top-level FROM clause of a query so that its RIGHT JOINs become LEFT JOINs
 * with their operands swapped, and maps rewritten result column names back. RewriteRightJoins
 * first scans the bytes for the letters "right", then Tokenize cuts the text into tokens that keep
 * offsets into the original string, the FROM clause's token range is found, TFromParser builds a
 * TNode join tree over that range, and Write prints the tree back in place of the clause. A
 * failure at any step returns the query unchanged. ColumnNameAsWritten strips the ":N" suffix
 * SQLite gives a repeated column name.
 */
#include "db/joinrewrite.h"

#include <cctype>
#include <memory>
#include <vector>

namespace {

// A token is the half-open range [begin, end) of the query text; a kQuoted token includes its
// opening and closing quote characters.
struct TToken {
    enum class Kind { kWord, kQuoted, kPunct } kind;
    size_t begin;  // offsets into the query text
    size_t end;
};

// Dots make a qualified name such as "o.oriPk" one word, and bytes from 0x80 up keep UTF-8 names
// whole.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Splits the text into words, quoted names or literals and punctuation;
// blanks and comments separate tokens. False for an unterminated quote.
bool Tokenize(const std::string& sql, std::vector<TToken>& tokens) {
    size_t i = 0, n = sql.size();
    while (i < n) {
        char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // A line comment runs to its newline, which the next pass skips as a blank; without a
            // newline it runs to the end of the text.
            size_t end = sql.find('\n', i);
            i = end == std::string::npos ? n : end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            // An unclosed block comment makes the text untokenizable, and the caller then leaves
            // the query as it is.
            if (end == std::string::npos) return false;
            i = end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            char close = c == '[' ? ']' : c;
            size_t end = i + 1;
            for (;;) {
                end = sql.find(close, end);
                if (end == std::string::npos) return false;
                // A doubled closing quote is an escaped quote inside the literal, so 'it''s' is
                // one token; bracketed names have no such escape and end at the first ']'.
                if (close != ']' && end + 1 < n && sql[end + 1] == close) {
                    end += 2;
                    continue;
                }
                break;
            }
            tokens.push_back({TToken::Kind::kQuoted, i, end + 1});
            i = end + 1;
        } else if (IsWordChar(c)) {
            size_t end = i;
            while (end < n && IsWordChar(sql[end])) ++end;
            tokens.push_back({TToken::Kind::kWord, i, end});
            i = end;
        } else {
            // Every other character is a token of its own, so "<=" gives two punctuation tokens.
            tokens.push_back({TToken::Kind::kPunct, i, i + 1});
            ++i;
        }
    }
    return true;
}

// A leaf when left is null; a join otherwise, with both children set, its kind and its ON
// condition as the original text.
struct TNode {
    // A table (with its alias) when left is null; otherwise a join.
    std::string table;
    std::string kind;  // "LEFT", "RIGHT" or "INNER"
    std::unique_ptr<TNode> left;
    std::unique_ptr<TNode> right;
    std::string condition;
    // Walks the whole tree, since a RIGHT JOIN nested inside a LEFT or INNER join still needs
    // writing back.
    bool HasRightJoin() const {
        if (!left) return false;
        return kind == "RIGHT" || left->HasRightJoin() || right->HasRightJoin();
    }
};

// Recursive descent over tokens [begin, end), at_ being the cursor: a clause is a Primary followed
// by any number of "[LEFT|RIGHT|INNER [OUTER]] JOIN Primary ON condition". It holds references to
// the text and tokens, which must outlive it.
class TFromParser {
public:
    TFromParser(const std::string& sql, const std::vector<TToken>& tokens, size_t begin,
                size_t end)
        : sql_(sql), tokens_(tokens), at_(begin), end_(end) {}

    // The join tree of the whole clause, or null when it is not one.
    std::unique_ptr<TNode> Parse() {
        std::unique_ptr<TNode> tree = Expression();
        // Tokens left over, such as a stray ')', mean the clause holds something outside this
        // grammar, so the whole clause is refused.
        if (!tree || at_ != end_) return nullptr;
        return tree;
    }

private:
    std::string Upper(size_t i) const {
        std::string word = sql_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return word;
    }
    // Checking i against end_ makes any look-ahead past the clause read as no match.
    bool IsWord(size_t i, const char* word) const {
        return i < end_ && tokens_[i].kind == TToken::Kind::kWord && Upper(i) == word;
    }
    bool IsPunct(size_t i, char c) const {
        return i < end_ && tokens_[i].kind == TToken::Kind::kPunct && sql_[tokens_[i].begin] == c;
    }
    // Words that cannot be a table name or alias, so "a LEFT JOIN b" does not read LEFT as a's
    // alias.
    bool IsKeyword(size_t i) const {
        for (const char* word : {"ON", "LEFT", "RIGHT", "INNER", "OUTER", "JOIN", "CROSS", "FULL",
                                 "NATURAL", "USING", "SELECT"}) {
            if (IsWord(i, word)) return true;
        }
        return false;
    }
    // Takes the text from the first token's start to the last token's end, keeping the original
    // spacing and comments between them.
    std::string Slice(size_t first, size_t last) const {
        return sql_.substr(tokens_[first].begin, tokens_[last].end - tokens_[first].begin);
    }

    // Folds joins from the left: "A LEFT JOIN B ON x RIGHT JOIN C ON y" becomes RIGHT(LEFT(A, B),
    // C).
    std::unique_ptr<TNode> Expression() {
        std::unique_ptr<TNode> left = Primary();
        // Stopping at ')' hands control back to the Primary that opened the parenthesis.
        while (left && at_ < end_ && !IsPunct(at_, ')')) {
            std::string kind;
            if (IsWord(at_, "LEFT") || IsWord(at_, "RIGHT") || IsWord(at_, "INNER")) {
                kind = Upper(at_++);
                if (kind != "INNER" && IsWord(at_, "OUTER")) ++at_;
            } else {
                // A bare JOIN is inner. CROSS, FULL and NATURAL also reach this branch, and the
                // JOIN check below then fails on that word, refusing the clause.
                kind = "INNER";
            }
            if (!IsWord(at_, "JOIN")) return nullptr;
            ++at_;
            std::unique_ptr<TNode> right = Primary();
            if (!right || !IsWord(at_, "ON")) return nullptr;
            // The condition runs from after ON to a ')' closing an enclosing parenthesis, a join
            // keyword at depth 0, or the clause end; parentheses inside it are counted so "(a =
            // b)" does not end it early.
            size_t first = ++at_;
            int depth = 0;
            while (at_ < end_) {
                if (IsPunct(at_, '(')) {
                    ++depth;
                } else if (IsPunct(at_, ')')) {
                    if (depth == 0) break;
                    --depth;
                } else if (depth == 0 && (IsWord(at_, "LEFT") || IsWord(at_, "RIGHT") ||
                                          IsWord(at_, "INNER") || IsWord(at_, "JOIN") ||
                                          IsWord(at_, "CROSS") || IsWord(at_, "FULL"))) {
                    break;
                } else if (IsWord(at_, "SELECT")) {
                    // A SELECT anywhere in the condition means a subquery, which is refused.
                    return nullptr;
                }
                ++at_;
            }
            // An empty condition, or one with a parenthesis still open at the clause end, refuses
            // the clause.
            if (at_ == first || depth != 0) return nullptr;
            auto join = std::make_unique<TNode>();
            join->kind = kind;
            join->left = std::move(left);
            join->right = std::move(right);
            join->condition = Slice(first, at_ - 1);
            left = std::move(join);
        }
        return left;
    }

    // Either a parenthesised join expression, whose parentheses are dropped, or a table name with
    // an optional alias.
    std::unique_ptr<TNode> Primary() {
        if (at_ >= end_) return nullptr;
        if (IsPunct(at_, '(')) {
            ++at_;
            // A derived table "(SELECT ...)" is refused.
            if (IsWord(at_, "SELECT")) return nullptr;
            std::unique_ptr<TNode> inner = Expression();
            if (!inner || !IsPunct(at_, ')')) return nullptr;
            ++at_;
            return inner;
        }
        if (tokens_[at_].kind == TToken::Kind::kPunct || IsKeyword(at_)) return nullptr;
        size_t first = at_++;
        // An alias, with or without AS.
        if (IsWord(at_, "AS")) ++at_;
        // The alias is one word or quoted name, never a keyword or punctuation.
        if (at_ < end_ && tokens_[at_].kind != TToken::Kind::kPunct && !IsKeyword(at_)) ++at_;
        // "tbl AS" with no alias after it leaves the cursor just past AS, and is refused.
        if (IsWord(at_ - 1, "AS")) return nullptr;
        auto table = std::make_unique<TNode>();
        // The leaf keeps name and alias as written, for example "tblPilot AS p".
        table->table = Slice(first, at_ - 1);
        return table;
    }

    const std::string& sql_;
    const std::vector<TToken>& tokens_;
    size_t at_;
    size_t end_;
};

std::string Write(const TNode& node);

// A join on the right of another join keeps its parentheses; on the left it
// needs none, joins binding from the left.
std::string WriteRightOperand(const TNode& node) {
    return node.left ? "(" + Write(node) + ")" : Write(node);
}

// Only operand order changes; the condition is copied verbatim. Example: "tblTask RIGHT JOIN (X
// RIGHT JOIN tblResult ON d) ON c" writes the inner node first as "tblResult LEFT JOIN X ON d"
// without parentheses, then appends " LEFT JOIN tblTask ON c".
std::string Write(const TNode& node) {
    if (!node.left) return node.table;
    bool swap = node.kind == "RIGHT";
    const TNode& first = swap ? *node.right : *node.left;
    const TNode& second = swap ? *node.left : *node.right;
    return Write(first) + (swap ? std::string(" LEFT") : " " + node.kind) + " JOIN " +
           WriteRightOperand(second) + " ON " + node.condition;
}

}  // namespace

std::string RewriteRightJoins(const std::string& sql) {
    // Most queries have no RIGHT JOIN at all: leave them without parsing.
    bool has_right = false;
    // A case-insensitive byte search for "right" anywhere, in names, literals or comments too; a
    // false hit only costs a parse. OR-ing 0x20 lowercases an ASCII letter.
    for (size_t i = 0; i + 5 <= sql.size() && !has_right; ++i) {
        has_right = (sql[i] == 'r' || sql[i] == 'R') && (sql[i + 1] | 0x20) == 'i' &&
                    (sql[i + 2] | 0x20) == 'g' && (sql[i + 3] | 0x20) == 'h' &&
                    (sql[i + 4] | 0x20) == 't';
    }
    if (!has_right) return sql;

    std::vector<TToken> tokens;
    if (!Tokenize(sql, tokens)) return sql;
    // Non-word tokens give the empty string, so a quoted "FROM" or "WHERE" never counts as a
    // keyword.
    auto upper_word = [&](size_t i) {
        if (tokens[i].kind != TToken::Kind::kWord) return std::string();
        std::string word = sql.substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return word;
    };
    // The first FROM outside parentheses, up to the clause that ends it.
    size_t from = tokens.size();
    int depth = 0;
    // Depth keeps a FROM inside a parenthesised subquery of the select list from being taken.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TToken::Kind::kPunct && sql[tokens[i].begin] == '(') ++depth;
        if (tokens[i].kind == TToken::Kind::kPunct && sql[tokens[i].begin] == ')') --depth;
        if (depth == 0 && upper_word(i) == "FROM") {
            from = i;
            break;
        }
    }
    // No top-level FROM, or FROM as the last token, leaves the query unchanged.
    if (from + 1 >= tokens.size()) return sql;
    size_t end = from + 1;
    depth = 0;
    // The clause ends at a ')' with no matching '(' in it, a top-level ';' or ',', or a top-level
    // WHERE, GROUP, ORDER, HAVING, UNION or LIMIT; JOIN and ON do not end it.
    for (; end < tokens.size(); ++end) {
        if (tokens[end].kind == TToken::Kind::kPunct) {
            char c = sql[tokens[end].begin];
            if (c == '(') ++depth;
            if (c == ')' && --depth < 0) break;
            if (depth == 0 && (c == ';' || c == ',')) break;
        }
        std::string word = upper_word(end);
        if (depth == 0 && (word == "WHERE" || word == "GROUP" || word == "ORDER" ||
                           word == "HAVING" || word == "UNION" || word == "LIMIT")) {
            break;
        }
    }
    // A comma list of tables is not a join tree: leave it as it is.
    if (end < tokens.size() && sql[tokens[end].begin] == ',') return sql;

    TFromParser parser(sql, tokens, from + 1, end);
    std::unique_ptr<TNode> tree = parser.Parse();
    // A clause that parses but holds no RIGHT JOIN is returned byte for byte.
    if (!tree || !tree->HasRightJoin()) return sql;

    // Only the text from the clause's first to last token is replaced, so what precedes and
    // follows it, whitespace included, stays as written.
    size_t clause_begin = tokens[from + 1].begin;
    size_t clause_end = tokens[end - 1].end;
    return sql.substr(0, clause_begin) + Write(*tree) + sql.substr(clause_end);
}

// Drops a final ":digits" suffix: "natName:1" gives "natName". A name with no colon, one starting
// with the colon, one ending in it, or with anything other than digits after it ("a:x1") comes
// back unchanged.
std::string ColumnNameAsWritten(const std::string& name) {
    size_t colon = name.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == name.size()) return name;
    for (size_t i = colon + 1; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return name;
    }
    return name.substr(0, colon);
}
