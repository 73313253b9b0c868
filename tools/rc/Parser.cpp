#include "tools/rc/Parser.h"

#include "framework/ControlData.h"
#include "platform/styles.h"
#include "tools/common/ByteWriter.h"
#include "tools/rc/ControlData.h"
#include "tools/rc/Lexer.h"
#include "tools/rc/Symbols.h"

#include <limits>
#include <tuple>

namespace rc
{

namespace
{

// Thrown inside the parser only: the first syntax error ends the parse.
struct SyntaxError
{
};

constexpr std::size_t kMaxPictureFrames = 1000;
// Deeper trees than any dialog needs would only run the compiler out of stack.
constexpr int kMaxItemDepth = 100;

class Parser
{
public:
    Parser(std::vector<Token> tokens, const std::string& file, std::vector<Diagnostic>& diagnostics)
        : tokens_(std::move(tokens)), file_(file), diagnostics_(diagnostics)
    {
    }

    std::optional<Script> Run()
    {
        try
        {
            Script script;
            while (Peek().kind != TokenKind::End)
            {
                ParseResource(script);
            }
            return script;
        }
        catch (const SyntaxError&)
        {
            return std::nullopt;
        }
    }

private:
    // ---- tokens ----------------------------------------------------------

    const Token& Peek(std::size_t ahead = 0) const
    {
        std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[at];
    }
    const Token& Next()
    {
        const Token& token = Peek();
        if (pos_ < tokens_.size() - 1)
        {
            ++pos_;
        }
        return token;
    }
    bool IsName(std::string_view name, std::size_t ahead = 0) const
    {
        return Peek(ahead).kind == TokenKind::Name && Peek(ahead).value == name;
    }
    bool IsMark(std::string_view mark) const
    {
        return Peek().kind == TokenKind::Mark && Peek().value == mark;
    }
    bool AcceptName(std::string_view name)
    {
        if (!IsName(name))
        {
            return false;
        }
        Next();
        return true;
    }
    bool AcceptMark(std::string_view mark)
    {
        if (!IsMark(mark))
        {
            return false;
        }
        Next();
        return true;
    }

    [[noreturn]] void Fail(const Location& where, std::string message)
    {
        diagnostics_.push_back(DiagnosticAt(file_, where, std::move(message)));
        throw SyntaxError{};
    }
    [[noreturn]] void Expected(std::string what)
    {
        Fail(Peek().where, "expected " + what + ", found " + Describe(Peek()));
    }

    void ExpectName(std::string_view name)
    {
        if (!AcceptName(name))
        {
            Expected("'" + std::string(name) + "'");
        }
    }
    void ExpectMark(std::string_view mark)
    {
        if (!AcceptMark(mark))
        {
            Expected("'" + std::string(mark) + "'");
        }
    }
    std::string ExpectText()
    {
        if (Peek().kind != TokenKind::Text)
        {
            Expected("a text in double quotes");
        }
        return Next().value;
    }

    // A text the resources hold zero-terminated: a zero byte in it would cut
    // it short when read back.
    std::string ExpectTextWithoutZero(const char* what)
    {
        if (Peek().kind == TokenKind::Text && Peek().value.find('\0') != std::string::npos)
        {
            Fail(Peek().where, std::string(what) + " cannot hold a zero byte");
        }
        return ExpectText();
    }

    // ---- numbers ---------------------------------------------------------

    // term { '|' term }, where a term is a number, a name or '-' number.
    std::int64_t Expression()
    {
        std::int64_t value = Term();
        while (AcceptMark("|"))
        {
            value = static_cast<std::int64_t>(static_cast<std::uint32_t>(value) |
                                              static_cast<std::uint32_t>(Term()));
        }
        return value;
    }
    std::int64_t Term()
    {
        if (AcceptMark("-"))
        {
            if (Peek().kind != TokenKind::Number)
            {
                Expected("a number after '-'");
            }
            return -Next().number;
        }
        if (Peek().kind == TokenKind::Number)
        {
            return Next().number;
        }
        if (Peek().kind == TokenKind::Name)
        {
            const Token& name = Next();
            auto value = SymbolValue(name.value);
            if (!value)
            {
                Fail(name.where, "unknown name '" + name.value + "'");
            }
            return *value;
        }
        Expected("a number or a name");
    }

    template <typename T>
    T Number(std::string_view what)
    {
        Location where = Peek().where;
        std::int64_t value = Expression();
        if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        {
            Fail(where, std::string(what) + " " + std::to_string(value) + " is out of range (" +
                            std::to_string(std::numeric_limits<T>::min()) + " to " +
                            std::to_string(std::numeric_limits<T>::max()) + ")");
        }
        return static_cast<T>(value);
    }
    std::uint16_t Id(std::string_view what) { return Number<std::uint16_t>(what); }
    std::uint32_t Flags() { return Number<std::uint32_t>("flags"); }

    // A number, or the word that stands for the container's default.
    std::int32_t NumberOr(std::string_view word, std::string_view what)
    {
        if (AcceptName(word))
        {
            return ContainerCtlData::kDefault;
        }
        return Number<std::int32_t>(what);
    }

    template <typename T>
    std::pair<T, T> Pair(std::string_view what)
    {
        T first = Number<T>(what);
        ExpectMark(",");
        T second = Number<T>(what);
        return {first, second};
    }

    // ---- resources -------------------------------------------------------

    void ParseResource(Script& script)
    {
        const Token& keyword = Peek();
        if (AcceptName("strings"))
        {
            ParseStrings(script);
        }
        else if (AcceptName("pointer"))
        {
            script.pointers.push_back(ParsePointer(keyword.where));
        }
        else if (AcceptName("dialog"))
        {
            script.dialogs.push_back(ParseDialog(keyword.where));
        }
        else if (AcceptName("helptable"))
        {
            script.helpTables.push_back(ParseHelpTable(keyword.where));
        }
        else if (AcceptName("helpsubtable"))
        {
            script.helpSubtables.push_back(ParseHelpSubtable(keyword.where));
        }
        else
        {
            Expected("a resource (strings, pointer, dialog, helptable or helpsubtable)");
        }
    }

    void ParseStrings(Script& script)
    {
        ExpectMark("{");
        while (!AcceptMark("}"))
        {
            Location where = Peek().where;
            std::uint16_t id = Id("string id");
            script.strings.push_back({id, ExpectText(), where});
        }
    }

    PointerResource ParsePointer(Location where)
    {
        PointerResource pointer{Id("pointer id"), {}, {}, where};
        if (AcceptName("same"))
        {
            pointer.sameAs = Id("pointer id");
            return pointer;
        }
        ExpectMark("{");
        while (!AcceptMark("}"))
        {
            Location imageAt = Peek().where;
            ExpectName("image");
            PointerImageSource image{ExpectText(), {}, {}, imageAt};
            if (AcceptName("hotspot"))
            {
                auto [x, y] = Pair<std::int16_t>("hot spot");
                image.xHotspot = x;
                image.yHotspot = y;
            }
            pointer.images.push_back(std::move(image));
        }
        if (pointer.images.empty())
        {
            Fail(where, "pointer " + std::to_string(pointer.id) + " has no image");
        }
        return pointer;
    }

    HelpTableResource ParseHelpTable(Location where)
    {
        HelpTableResource table{Id("help table id"), {}, where};
        ExpectMark("{");
        while (!AcceptMark("}"))
        {
            Location entryAt = Peek().where;
            ExpectName("window");
            std::uint16_t window = Id("window id");
            if (window == 0)
            {
                Fail(entryAt, "window id 0 would end the help table");
            }
            ExpectName("subtable");
            std::uint16_t subtable = Id("subtable id");
            ExpectName("extended");
            std::uint16_t extended = AcceptName("none") ? 0 : Id("panel id");
            table.entries.push_back({window, subtable, extended, entryAt});
        }
        return table;
    }

    HelpSubtableResource ParseHelpSubtable(Location where)
    {
        HelpSubtableResource table{Id("help subtable id"), {}, where};
        ExpectMark("{");
        while (!AcceptMark("}"))
        {
            Location entryAt = Peek().where;
            ExpectName("controls");
            std::vector<std::uint16_t> controls = ControlList();
            ExpectName("panel");
            std::uint16_t panel = Id("panel id");
            for (std::uint16_t control : controls)
            {
                if (control == 0)
                {
                    Fail(entryAt, "control id 0 would end the help subtable");
                }
                table.entries.push_back({control, panel});
            }
        }
        return table;
    }

    // id { ',' id } where each id may be a range 'first to last'.
    std::vector<std::uint16_t> ControlList()
    {
        std::vector<std::uint16_t> controls;
        do
        {
            Location where = Peek().where;
            std::uint16_t first = Id("control id");
            std::uint16_t last = first;
            if (AcceptName("to"))
            {
                last = Id("control id");
                if (last < first)
                {
                    Fail(where, "the range " + std::to_string(first) + " to " +
                                    std::to_string(last) + " is empty");
                }
            }
            for (std::uint32_t id = first; id <= last; ++id)
            {
                controls.push_back(static_cast<std::uint16_t>(id));
            }
        } while (AcceptMark(","));
        return controls;
    }

    // ---- dialogs ---------------------------------------------------------

    DialogResource ParseDialog(Location where)
    {
        DialogResource dialog{Id("dialog id"), {}, where};
        ExpectMark("{");
        dialog.frame = ParseItem();
        if (IsName("item"))
        {
            Fail(Peek().where, "a dialog holds one frame item; put the others inside its braces");
        }
        ExpectMark("}");
        return dialog;
    }

    DialogItem ParseItem(int depth = 1)
    {
        DialogItem item;
        item.where = Peek().where;
        if (depth > kMaxItemDepth)
        {
            Fail(item.where, "items nest at most " + std::to_string(kMaxItemDepth) + " deep");
        }
        ExpectName("item");
        item.id = Id("item id");
        item.className = ClassName();
        item.text = ItemText();
        ExpectName("at");
        std::tie(item.x, item.y) = Pair<std::int16_t>("position");
        ExpectName("size");
        std::tie(item.cx, item.cy) = Pair<std::int16_t>("size");
        while (ParseItemOption(item))
        {
        }
        if (AcceptMark("{"))
        {
            while (!AcceptMark("}"))
            {
                item.children.push_back(ParseItem(depth + 1));
            }
        }
        return item;
    }

    std::string ClassName()
    {
        if (Peek().kind == TokenKind::Text)
        {
            return ExpectTextWithoutZero("a window class name");
        }
        if (Peek().kind != TokenKind::Name)
        {
            Expected("a window class");
        }
        const Token& name = Next();
        auto builtIn = BuiltInClass(name.value);
        return builtIn ? std::string(*builtIn) : name.value;
    }

    std::optional<std::string> ItemText()
    {
        if (AcceptName("none"))
        {
            return std::nullopt;
        }
        return ExpectText();
    }

    bool ParseItemOption(DialogItem& item)
    {
        const Token& keyword = Peek();
        if (AcceptName("style"))
        {
            item.style = Flags();
        }
        else if (AcceptName("pp"))
        {
            item.presParams.push_back(PresParam());
        }
        else if (AcceptName("frame"))
        {
            SetCtlData(item, keyword, FrameCtlData(Flags()));
        }
        else if (AcceptName("entryfield"))
        {
            ExpectName("limit");
            SetCtlData(item, keyword, EntryFieldCtlData(Number<std::uint16_t>("text limit")));
        }
        else if (AcceptName("notebook"))
        {
            SetCtlData(item, keyword, NotebookCtlData(ParseNotebook()));
        }
        else if (AcceptName("container"))
        {
            auto bytes = ContainerCtlData(ParseContainer());
            if (!bytes)
            {
                Fail(keyword.where, "the container's control data is longer than 65535 bytes");
            }
            SetCtlData(item, keyword, std::move(*bytes));
        }
        else if (AcceptName("picbutton"))
        {
            SetCtlData(item, keyword, PicButtonCtlData(ParsePicButton()));
        }
        else
        {
            return false;
        }
        return true;
    }

    void SetCtlData(DialogItem& item, const Token& keyword, std::vector<std::byte> bytes)
    {
        if (item.ctlData)
        {
            Fail(keyword.where, "item " + std::to_string(item.id) + " already has control data");
        }
        item.ctlData = std::move(bytes);
    }

    PresParamValue PresParam()
    {
        PresParamValue param{Number<std::uint32_t>("presentation parameter"), {}};
        if (Peek().kind == TokenKind::Text)
        {
            tools::ByteWriter text;
            text.CString(ExpectTextWithoutZero("a presentation parameter's text"));
            param.bytes = text.Take();
            return param;
        }
        std::uint32_t value = 0;
        if (AcceptName("rgb"))
        {
            ExpectMark("(");
            auto red = Number<std::uint8_t>("red");
            ExpectMark(",");
            auto green = Number<std::uint8_t>("green");
            ExpectMark(",");
            auto blue = Number<std::uint8_t>("blue");
            ExpectMark(")");
            value = (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue;
        }
        else
        {
            value = static_cast<std::uint32_t>(Number<std::int32_t>("value"));
        }
        for (int i = 0; i < 4; ++i)
        {
            param.bytes.push_back(static_cast<std::byte>(value >> (8 * i)));
        }
        return param;
    }

    NotebookData ParseNotebook()
    {
        NotebookData data;
        ExpectMark("{");
        while (!AcceptMark("}"))
        {
            std::optional<NotebookData::Size>* size = nullptr;
            if (AcceptName("majortab"))
            {
                size = &data.majorTab;
            }
            else if (AcceptName("minortab"))
            {
                size = &data.minorTab;
            }
            else if (AcceptName("pagebutton"))
            {
                size = &data.pageButton;
            }
            else
            {
                Expected("majortab, minortab or pagebutton");
            }
            if (AcceptName("default"))
            {
                size->reset();
                continue;
            }
            std::uint16_t width = Number<std::uint16_t>("width");
            ExpectMark(",");
            *size = NotebookData::Size{width, Number<std::int16_t>("height")};
        }
        return data;
    }

    ContainerData ParseContainer()
    {
        ContainerData data;
        ExpectMark("{");
        while (!AcceptMark("}"))
        {
            if (AcceptName("attributes"))
                data.attributes = Flags();
            else if (AcceptName("origin"))
                std::tie(data.originX, data.originY) = Pair<std::int32_t>("origin");
            else if (AcceptName("delta"))
                data.delta = Number<std::uint32_t>("delta");
            else if (AcceptName("icon"))
                std::tie(data.iconWidth, data.iconHeight) = Pair<std::int32_t>("icon size");
            else if (AcceptName("treeicon"))
                std::tie(data.treeIconWidth, data.treeIconHeight) =
                    Pair<std::int32_t>("tree icon size");
            else if (AcceptName("expanded"))
                data.expandedImage = AcceptName("none") ? 0 : Id("image id");
            else if (AcceptName("collapsed"))
                data.collapsedImage = AcceptName("none") ? 0 : Id("image id");
            else if (AcceptName("linespacing"))
                data.lineSpacing = NumberOr("default", "line spacing");
            else if (AcceptName("treeindent"))
                data.treeIndent = NumberOr("default", "tree indent");
            else if (AcceptName("treeline"))
                data.treeLine = NumberOr("default", "tree line");
            else if (AcceptName("splitbar"))
                data.splitBar = NumberOr("none", "split bar");
            else if (AcceptName("column"))
                data.columns.push_back(ParseColumn());
            else
                Expected("a container setting or a column");
        }
        return data;
    }

    ContainerColumn ParseColumn()
    {
        ContainerColumn column;
        if (AcceptName("image"))
        {
            column.titleImage = Id("image id");
        }
        else
        {
            column.title = ExpectTextWithoutZero("a column title");
        }
        ExpectName("data");
        column.flData = Flags();
        ExpectName("title");
        column.flTitle = Flags();
        bool imageTitle = (column.flTitle & CFA_BITMAPORICON) != 0;
        if (imageTitle != (column.titleImage != 0))
        {
            Fail(Peek().where, imageTitle ? "a column titled by CFA_BITMAPORICON needs an image id"
                                          : "a column with a title image needs CFA_BITMAPORICON");
        }
        if (AcceptName("width"))
        {
            column.width = Number<std::uint32_t>("width");
        }
        for (;;)
        {
            if (AcceptName("object"))
                column.objectColumn = true;
            else if (AcceptName("lastleft"))
                column.lastLeftColumn = true;
            else
                return column;
        }
    }

    PicButtonData ParsePicButton()
    {
        PicButtonData data;
        ExpectMark("{");
        while (!AcceptMark("}"))
        {
            if (AcceptName("linetype"))
                data.lineType = Number<std::uint16_t>("line type");
            else if (AcceptName("border"))
                data.borderWidth = Number<std::uint16_t>("border width");
            else if (AcceptName("bevel"))
                data.bevelDepth = Number<std::int16_t>("bevel depth");
            else if (AcceptName("pattern"))
                data.pattern = Number<std::uint16_t>("pattern");
            else if (AcceptName("kept"))
                ParseKeptValues(data);
            else if (AcceptName("interval"))
                data.interval = Number<std::int16_t>("interval");
            else if (AcceptName("frame"))
                data.frames.push_back(ParsePictureFrame());
            else
                Expected("a picture button setting or a frame");
            if (data.frames.size() > kMaxPictureFrames)
            {
                Fail(Peek().where, "a picture button has at most " +
                                       std::to_string(kMaxPictureFrames) + " frames");
            }
        }
        return data;
    }

    void ParseKeptValues(PicButtonData& data)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (i > 0)
            {
                ExpectMark(",");
            }
            data.kept[i] = Number<std::int16_t>("value");
        }
    }

    PicButtonFrame ParsePictureFrame()
    {
        PicButtonFrame frame{};
        frame.resourceId = Id("frame resource id");
        ExpectName("flags");
        frame.flags = Number<std::uint16_t>("frame flags");
        ExpectName("type");
        frame.graphicType = Number<std::uint16_t>("graphic type");
        return frame;
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    const std::string& file_;
    std::vector<Diagnostic>& diagnostics_;
};

} // namespace

std::optional<Script> Parse(std::string_view source, const std::string& file,
                            std::vector<Diagnostic>& diagnostics)
{
    std::size_t before = diagnostics.size();
    auto tokens = Tokenize(source, file, diagnostics);
    if (diagnostics.size() != before)
    {
        return std::nullopt;
    }
    return Parser(std::move(tokens), file, diagnostics).Run();
}

} // namespace rc
