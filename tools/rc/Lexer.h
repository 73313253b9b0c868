// Splits a resource script into tokens: names, numbers, texts and marks.
// '#' starts a comment that runs to the end of the line.
#pragma once

#include "tools/rc/Script.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rc
{

enum class TokenKind
{
    Name,
    Number,
    Text,
    Mark, // one of { } ( ) , | -
    End,
};

struct Token
{
    TokenKind kind;
    std::string value; // the name, the text's bytes, or the mark
    std::int64_t number = 0;
    Location where;
};

// Tokens of the whole source, ending with an End token. Lexical errors are
// added to the diagnostics; the offending characters are skipped.
std::vector<Token> Tokenize(std::string_view source, const std::string& file,
                            std::vector<Diagnostic>& diagnostics);

std::string Describe(const Token& token);

} // namespace rc
