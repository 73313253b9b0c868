#include "dos/CommandLine.h"

namespace dosexec
{
namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

class Splitter
{
public:
    explicit Splitter(std::string_view text) : text_(text) {}

    std::vector<std::string> Run()
    {
        std::vector<std::string> arguments;
        for (;;)
        {
            SkipBlanks();
            if (AtEnd())
            {
                return arguments;
            }
            arguments.push_back(NextArgument());
        }
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek(std::size_t ahead = 0) const
    {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }

    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(Peek()))
        {
            ++pos_;
        }
    }

    std::size_t CountBackslashes()
    {
        std::size_t count = 0;
        while (!AtEnd() && Peek() == '\\')
        {
            ++count;
            ++pos_;
        }
        return count;
    }

    // A quote after an even run of backslashes: inside quotes a second quote
    // makes a literal one, otherwise the quote opens or closes a group.
    void HandleQuote(std::string& argument)
    {
        if (quoted_ && Peek(1) == '"')
        {
            argument.push_back('"');
            pos_ += 2;
            return;
        }
        quoted_ = !quoted_;
        ++pos_;
    }

    // Backslashes are literal unless a quote follows them: then each pair is
    // one backslash, and an odd one left over makes the quote literal.
    void AppendBackslashes(std::string& argument)
    {
        const std::size_t count = CountBackslashes();
        if (Peek() != '"')
        {
            argument.append(count, '\\');
            return;
        }
        argument.append(count / 2, '\\');
        if (count % 2 == 1)
        {
            argument.push_back('"');
            ++pos_;
        }
    }

    std::string NextArgument()
    {
        std::string argument;
        quoted_ = false;
        while (!AtEnd() && (quoted_ || !IsBlank(Peek())))
        {
            const char c = Peek();
            if (c == '\\')
            {
                AppendBackslashes(argument);
            }
            else if (c == '"')
            {
                HandleQuote(argument);
            }
            else
            {
                argument.push_back(c);
                ++pos_;
            }
        }
        return argument;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool quoted_ = false;
};

bool NeedsQuotes(std::string_view argument)
{
    return argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos;
}

void AppendQuoted(std::string& text, std::string_view argument)
{
    text.push_back('"');
    std::size_t backslashes = 0;
    for (char c : argument)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote is escaped.
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text.push_back(c);
    }
    text.append(backslashes * 2, '\\'); // they stand before the closing quote
    text.push_back('"');
}

} // namespace

std::vector<std::string> SplitArguments(std::string_view text)
{
    return Splitter(text).Run();
}

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
    {
        if (!text.empty())
        {
            text.push_back(' ');
        }
        if (NeedsQuotes(argument))
        {
            AppendQuoted(text, argument);
        }
        else
        {
            text.append(argument);
        }
    }
    return text;
}

} // namespace dosexec
