/*
 * Scans source text with two hand-written scanners that look at characters, without a full parser.
 * readSource cuts C++ or QML/JavaScript text into tokens, then walks those tokens to collect the
 * string literals and the neighbouring ones split by a comma or colon. codeOnly takes the other
 * side: it keeps the code and blanks the rest, at unchanged offsets. The two share
 * isIdentifierChar but no state, and their results own their text, so the source may go away after
 * the call.
 */
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvi::testing {

// The text excludes the quotes. Lines count from 1, and joined literals keep the line of the first
// piece.
struct Literal {
    std::string text;
    int line = 0;
};

// One token of a source: a string literal or a single punctuation character (words and
// numbers become a neutral token, so "a", b, "c" is not a pair).
struct Token {
    // Other separates two literals without counting as the comma or colon of a pair.
    enum class Kind { Literal, Punctuation, Other } kind = Kind::Other;
    Literal literal;
    // Meaningful when kind is Punctuation; the other kinds carry 0.
    char punctuation = 0;
};

// Two literals with exactly one comma or colon between them, as in {"a", "b"} or x ? "a" : "b".
struct Pair {
    Literal first;
    Literal second;
};

// Both lists follow source order, and a literal that is part of a pair is in literals as well.
struct SourceTexts {
    std::vector<Literal> literals;
    std::vector<Pair> pairs;
};

// The cast is needed because std::isalnum is undefined for negative values, which a plain char may
// hold for non-ASCII bytes.
inline bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Reads the literals of a C++ or QML/JavaScript source. Comments are skipped; escapes stay as
// written (the checks read words, not bytes); C++ raw strings are read whole; in C++ adjacent
// literals are joined; in QML single-quoted strings are literals too.
inline SourceTexts readSource(std::string_view source, bool cpp) {
    std::vector<Token> tokens;
    int line = 1;
    std::size_t i = 0;
    const auto push = [&tokens](Token token) { tokens.push_back(std::move(token)); };
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
        } else if (source.substr(i, 2) == "//") {
            while (i < source.size() && source[i] != '\n') ++i;
        } else if (source.substr(i, 2) == "/*") {
            const std::size_t end = source.find("*/", i + 2);
            // An unclosed comment runs to the end of the source, so the loop still ends.
            const std::size_t stop = end == std::string_view::npos ? source.size() : end + 2;
            // The jump to stop passes over these line breaks, so the newline branch above will not
            // count them.
            line += static_cast<int>(std::count(source.begin() + static_cast<std::ptrdiff_t>(i),
                                                source.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
            i = stop;
        } else if (cpp && c == 'R' && source.substr(i + 1, 1) == "\"" && (i == 0 || !isIdentifierChar(source[i - 1]))) {
            const std::size_t open = source.find('(', i);
            // The closing mark repeats the delimiter: for R"x(a)b)x" the delimiter is x, the
            // search is for )x" and the body is a)b.
            const std::string closing = ")" + std::string(source.substr(i + 2, open - i - 2)) + "\"";
            const std::size_t end = source.find(closing, open);
            const std::string_view body = source.substr(open + 1, end - open - 1);
            push({Token::Kind::Literal, {std::string(body), line}, 0});
            // Added after the push, so the literal keeps the line it opens on.
            line += static_cast<int>(std::count(body.begin(), body.end(), '\n'));
            i = end + closing.size();
        } else if (c == '"' || (c == '\'' && !cpp) || c == '`') {
            std::string text;
            std::size_t j = i + 1;
            while (j < source.size() && source[j] != c) {
                if (source[j] == '\\' && j + 1 < source.size()) {
                    // The backslash and the character after it are taken in one step, so \" does
                    // not end the literal.
                    text += source.substr(j, 2);
                    j += 2;
                    continue;
                }
                if (source[j] == '\n') ++line;
                text += source[j++];
            }
            Token token{Token::Kind::Literal, {std::move(text), line}, 0};
            if (cpp && !tokens.empty() && tokens.back().kind == Token::Kind::Literal) {
                // "a" "b" becomes the one literal ab, which can then be half of a pair.
                tokens.back().literal.text += token.literal.text;
            } else {
                push(std::move(token));
            }
            i = j + 1;
        } else if (cpp && c == '\'') {
            // A character literal ('"' among them).
            std::size_t j = i + 1;
            while (j < source.size() && source[j] != '\'') j += source[j] == '\\' ? 2 : 1;
            // The neutral token keeps the strings on either side of the character from counting as
            // neighbours.
            push({Token::Kind::Other, {}, 0});
            i = j + 1;
        } else if (isIdentifierChar(c)) {
            std::size_t j = i;
            // A digit separator (1'000) belongs to its number.
            const bool number = std::isdigit(static_cast<unsigned char>(c)) != 0;
            // In 1'000 the apostrophe is followed by a digit and is taken in here; left over, it
            // would open a character literal and swallow the code after it.
            while (j < source.size() &&
                   (isIdentifierChar(source[j]) || (cpp && number && source[j] == '\'' && j + 1 < source.size() &&
                                                    std::isxdigit(static_cast<unsigned char>(source[j + 1])) != 0))) {
                ++j;
            }
            // An encoding prefix (u8"…", L"…") belongs to the literal that follows.
            const std::string_view word = source.substr(i, j - i);
            const bool prefix = cpp && j < source.size() && source[j] == '"' &&
                                (word == "u8" || word == "u" || word == "U" || word == "L");
            // A prefix pushes no token, so in "a" u8"b" the two literals still meet and are
            // joined.
            if (!prefix) push({Token::Kind::Other, {}, 0});
            i = j;
        } else {
            push({Token::Kind::Punctuation, {}, c});
            ++i;
        }
    }

    SourceTexts out;
    // This is a second pass because a literal is complete only after its adjacent pieces are
    // joined. The index moves one token at a time, so "a", "b", "c" gives the pairs (a, b) and (b,
    // c).
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].kind != Token::Kind::Literal) continue;
        out.literals.push_back(tokens[t].literal);
        if (t + 2 < tokens.size() && tokens[t + 1].kind == Token::Kind::Punctuation &&
            (tokens[t + 1].punctuation == ',' || tokens[t + 1].punctuation == ':') &&
            tokens[t + 2].kind == Token::Kind::Literal) {
            out.pairs.push_back({tokens[t].literal, tokens[t + 2].literal});
        }
    }
    return out;
}

// The code of a C++ source alone: comments and string and character literals blanked out (line
// breaks kept), so that a name found in it is a name the code uses.
inline std::string codeOnly(std::string_view source) {
    std::string code(source);
    std::size_t i = 0;
    // Overwrites from up to but not including to, without changing the length, so positions in the
    // result match the source. The size check also bounds npos, which a line comment at the end of
    // the text passes in.
    const auto blank = [&code](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < code.size(); ++k) {
            if (code[k] != '\n') code[k] = ' ';
        }
    };
    while (i < code.size()) {
        if (code.compare(i, 2, "//") == 0) {
            const std::size_t end = code.find('\n', i);
            blank(i, end);
            i = end == std::string::npos ? code.size() : end;
        } else if (code.compare(i, 2, "/*") == 0) {
            const std::size_t end = code.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? code.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (code.compare(i, 2, "R\"") == 0 && (i == 0 || !isIdentifierChar(code[i - 1]))) {
            const std::size_t open = code.find('(', i);
            // With no opening parenthesis there is no delimiter to search for, so scanning ends
            // and the remaining text is returned as it stands.
            if (open == std::string::npos) break;
            const std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = code.find(close, open);
            const std::size_t stop = end == std::string::npos ? code.size() : end + close.size();
            blank(i, stop);
            i = stop;
        } else if (code[i] == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(code[i - 1])) != 0) {
            // Hex digits count too, as in 0xAB'CD; taken for a quote, the mark would blank the
            // code after it.
            ++i;  // a digit separator (10'000)
        } else if (code[i] == '"' || code[i] == '\'') {
            const char quote = code[i];
            // An unescaped line end also stops the scan, which keeps an unpaired quote from
            // blanking the lines below. An escape counts as two characters, so '\'' is blanked
            // whole.
            std::size_t k = i + 1;
            while (k < code.size() && code[k] != quote && code[k] != '\n') k += code[k] == '\\' ? 2 : 1;
            blank(i, k + 1);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return code;
}

}  // namespace sorvi::testing
