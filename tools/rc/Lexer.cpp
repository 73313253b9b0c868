#include "tools/rc/Lexer.h"

#include <cctype>
#include <charconv>

namespace rc
{

std::string Describe(const Token& token)
{
    switch (token.kind)
    {
    case TokenKind::Name:
        return "'" + token.value + "'";
    case TokenKind::Number:
        return "the number " + token.value;
    case TokenKind::Text:
        return "a text";
    case TokenKind::Mark:
        return "'" + token.value + "'";
    case TokenKind::End:
        return "the end of the file";
    }
    return "?";
}

namespace
{

class Scanner
{
public:
    Scanner(std::string_view source, const std::string& file, std::vector<Diagnostic>& diagnostics)
        : source_(source), file_(file), diagnostics_(diagnostics)
    {
    }

    std::vector<Token> Run()
    {
        std::vector<Token> tokens;
        for (;;)
        {
            SkipBlanksAndComments();
            Location where = Here();
            if (AtEnd())
            {
                tokens.push_back({TokenKind::End, "", 0, where});
                return tokens;
            }
            char c = Peek();
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            {
                tokens.push_back(ScanName(where));
            }
            else if (std::isdigit(static_cast<unsigned char>(c)))
            {
                tokens.push_back(ScanNumber(where));
            }
            else if (c == '"')
            {
                tokens.push_back(ScanText(where));
            }
            else if (std::string_view("{}(),|-").find(c) != std::string_view::npos)
            {
                Advance();
                tokens.push_back({TokenKind::Mark, std::string(1, c), 0, where});
            }
            else
            {
                Error(where, std::string("unexpected character '") + c + "'");
                Advance();
            }
        }
    }

private:
    bool AtEnd() const { return pos_ >= source_.size(); }
    char Peek(std::size_t ahead = 0) const
    {
        return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : '\0';
    }
    Location Here() const { return {line_, int(pos_ - lineStart_) + 1}; }

    void Advance()
    {
        if (source_[pos_] == '\n')
        {
            ++line_;
            lineStart_ = pos_ + 1;
        }
        ++pos_;
    }

    void Error(Location where, std::string message)
    {
        diagnostics_.push_back(DiagnosticAt(file_, where, std::move(message)));
    }

    void SkipBlanksAndComments()
    {
        while (!AtEnd())
        {
            char c = Peek();
            if (c == '#')
            {
                while (!AtEnd() && Peek() != '\n')
                {
                    Advance();
                }
            }
            else if (std::isspace(static_cast<unsigned char>(c)))
            {
                Advance();
            }
            else
            {
                return;
            }
        }
    }

    Token ScanName(Location where)
    {
        std::size_t start = pos_;
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_'))
        {
            Advance();
        }
        return {TokenKind::Name, std::string(source_.substr(start, pos_ - start)), 0, where};
    }

    Token ScanNumber(Location where)
    {
        std::size_t start = pos_;
        while (!AtEnd() && std::isalnum(static_cast<unsigned char>(Peek())))
        {
            Advance();
        }
        std::string_view digits = source_.substr(start, pos_ - start);
        int base = 10;
        std::string_view body = digits;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        {
            base = 16;
            body = digits.substr(2);
        }
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, base);
        if (ec != std::errc() || end != body.data() + body.size() || value > 0xFFFFFFFFLL)
        {
            Error(where, "'" + std::string(digits) + "' is not a number of 32 bits");
            value = 0;
        }
        return {TokenKind::Number, std::string(digits), value, where};
    }

    Token ScanText(Location where)
    {
        Advance(); // opening quote
        std::string text;
        for (;;)
        {
            if (AtEnd() || Peek() == '\n')
            {
                Error(where, "text without its closing quote");
                return {TokenKind::Text, text, 0, where};
            }
            char c = Peek();
            Advance();
            if (c == '"')
            {
                return {TokenKind::Text, text, 0, where};
            }
            if (c != '\\')
            {
                text += c;
                continue;
            }
            Location escapeAt = Here();
            char e = Peek();
            if (AtEnd())
            {
                continue;
            }
            Advance();
            switch (e)
            {
            case '"':
            case '\\':
                text += e;
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            default:
                Error(escapeAt, std::string("unknown escape '\\") + e + "' in a text");
            }
        }
    }

    std::string_view source_;
    const std::string& file_;
    std::vector<Diagnostic>& diagnostics_;
    std::size_t pos_ = 0;
    std::size_t lineStart_ = 0;
    int line_ = 1;
};

} // namespace

std::vector<Token> Tokenize(std::string_view source, const std::string& file,
                            std::vector<Diagnostic>& diagnostics)
{
    return Scanner(source, file, diagnostics).Run();
}

} // namespace rc
