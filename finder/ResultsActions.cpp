#include "finder/ResultsActions.h"

#include "finder/MainWindow.h"
#include "finder/ResultsPage.h"
#include "finder/SearchEngine.h"
#include "finder/Settings.h"
#include "foundation/DirScan.h"
#include "foundation/FileInfo.h"
#include "foundation/Program.h"
#include "framework/FrameworkMessages.h"
#include "framework/Graphic.h"
#include "framework/GuiContainer.h"
#include "platform/dos.h"
#include "platform/drg.h"
#include "platform/wps.h"
#include "shell/Application.h"
#include "shell/Status.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

SHORT renameActive = 0;
PRECORDCORE dragRecord = nullptr;
char* dragNames = nullptr;
PCSZ* dragList = nullptr;

namespace
{

constexpr int kNameColumn = 0;
constexpr int kFullPathColumn = 6;

constexpr ULONG kMsgRun = 5;
constexpr ULONG kMsgEditorFailed = 8;
constexpr ULONG kMsgEdit = 11;
constexpr ULONG kMsgFileProblem = 13;
constexpr ULONG kMsgDelete = 14;
constexpr ULONG kMsgDeleteForGood = 30;
constexpr ULONG kMsgMoreFiles = 31;
constexpr std::size_t kRefusedNamed = 5;
constexpr ULONG kMsgNameRefused = 20;
constexpr ULONG kMsgRenameFailed = 21;
constexpr ULONG kMsgEditMany = 22;
constexpr ULONG kQuestion = MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE;
constexpr ULONG kError = MB_OK | MB_ERROR | MB_MOVEABLE;

constexpr ULONG kTextCaption = 1000;
constexpr ULONG kTextFileNotFound = 1028;
constexpr ULONG kTextFilesMatching = 1029;
constexpr ULONG kTextDeleteFailed = 1030;

constexpr PCSZ kLongNameEa = ".LONGNAME";

// More files than this, each in an editor of its own, are asked for by count.
constexpr std::size_t kFewFilesToEdit = 20;

WindowDesc Results()
{
    WindowDesc cnr;
    GetControl(resultsPage, cnr, kResultsContainer, kContainerType);
    return cnr;
}

PFIELDINFO ColumnAt(const WindowDesc& cnr, int index)
{
    PFIELDINFO column = CnrFirstColumn(cnr);
    for (int at = 0; at < index && column != nullptr; ++at)
    {
        column = CnrNextColumn(cnr, column);
    }
    return column;
}

String FullPathOf(const WindowDesc& cnr, PRECORDCORE row)
{
    return CnrGetFieldString(cnr, row, ColumnAt(cnr, kFullPathColumn));
}

// The file the row was found under; a row made without one names it by its
// Full Path.
String RowFile(const WindowDesc& cnr, PRECORDCORE row)
{
    const String native = RowNativePath(cnr, row);
    return native.Length() > 0 ? native : FullPathOf(cnr, row);
}

PRECORDCORE FirstSelected(const WindowDesc& cnr)
{
    return CnrNextSelected(cnr, CnrPosition<RECORDCORE>(CMA_FIRST));
}

void ShowPointer(LONG systemPointer)
{
    if (resultsPage.hwnd == NULLHANDLE)
    {
        return;
    }
    const GraphicRef pointer = LoadGraphic(GRAPHIC_SYSPOINTER, ULONG(systemPointer), 0);
    SetProperty(resultsPage, PROP_POINTER, &pointer);
    // The page keeps its own count; the loader's goes, so the pointer
    // replaced next time is freed.
    if (GraphicHandle(pointer) != 0)
    {
        ReleaseGraphicHandle(GraphicHandle(pointer));
    }
}

void WaitPointer()
{
    ShowPointer(SPTR_WAIT);
}

void ArrowPointer()
{
    ShowPointer(SPTR_ARROW);
}

SHORT ShowNumberedMessage(ULONG number, ULONG style)
{
    SetHelpLibrary(nullptr, 0);
    SetMessageFile(nullptr);
    MessageRef reference;
    MakeMessageRef(reference, number, style);
    return ShowMessage(mainWindow, reference);
}

// The message's text from the default message file with "%1", "%2", ...
// replaced by the texts given.
String MessageWith(ULONG number, const std::vector<String>& inserts)
{
    std::vector<PCHAR> table;
    std::size_t room = 1024;
    for (const String& insert : inserts)
    {
        table.push_back(const_cast<PCHAR>(insert.Text() != nullptr ? insert.Text() : ""));
        room += std::size_t(insert.Length());
    }
    std::vector<char> text(room + 1);
    ULONG length = 0;
    if (DosGetMessage(table.data(), ULONG(table.size()), text.data(), ULONG(room), number,
                      GetApplication()->CurrentMessageFile, &length) != NO_ERROR)
    {
        return String();
    }
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
    {
        --length;
    }
    text[length] = '\0';
    return String(text.data());
}

bool Confirmed(ULONG number, ULONG style)
{
    return ShowNumberedMessage(number, style) == MBID_YES;
}

void ShowFileProblem(const WindowDesc& owner, ULONG textId, const String& path)
{
    SetHelpLibrary(nullptr, 0);
    MessageRef reference;
    MakeMessageRef(reference, kMsgFileProblem, kError);
    String caption = ResourceText(kTextCaption);
    ShowMessageBox(owner, reference, caption, ResourceText(textId) + path);
}

void ShowCountTitle(const WindowDesc& cnr)
{
    SetTextProperty(cnr, PROP_CNRTITLE,
                    String::FromInt(filesFound) + "  " + ResourceText(kTextFilesMatching));
}

// False when the row was not in the container (any more).
bool RemoveRow(const WindowDesc& cnr, PRECORDCORE row)
{
    if (CnrRemoveRecords(cnr, row, 1, TRUE) == -1)
    {
        return false;
    }
    filesFound -= 1;
    ShowCountTitle(cnr);
    return true;
}

// The editor takes a path with a blank or a tab (what separates arguments)
// as one argument only when it is quoted.
String EditorPath(const String& path)
{
    if (path.Find(" ", 0) >= 0 || path.Find("\t", 0) >= 0)
    {
        return String("\"") + path + "\"";
    }
    return path;
}

bool IsSelected(const WindowDesc& cnr, PRECORDCORE record)
{
    for (PRECORDCORE row = FirstSelected(cnr); row != nullptr; row = CnrNextSelected(cnr, row))
    {
        if (row == record)
        {
            return true;
        }
    }
    return false;
}

// The row's file as it was found, or the "File not found : " box for it.
bool RowFileExists(const WindowDesc& owner, const WindowDesc& cnr, PRECORDCORE row)
{
    if (PathExists(RowFile(cnr, row)))
    {
        return true;
    }
    ShowFileProblem(owner, kTextFileNotFound, FullPathOf(cnr, row));
    return false;
}

// What the editor is given for the row: its Full Path while that names the
// very file the row lists, else the native path it was found under.
String EditedPath(const WindowDesc& cnr, PRECORDCORE row)
{
    const String fullPath = FullPathOf(cnr, row);
    const String native = RowFile(cnr, row);
    return FileNativePath(fullPath) == native ? fullPath : native;
}

void DeleteForGood(const WindowDesc& cnr, PRECORDCORE row)
{
    if (FileDelete(RowFile(cnr, row)) != FileOk)
    {
        ShowFileProblem(mainWindow, kTextDeleteFailed, FullPathOf(cnr, row));
        return;
    }
    RemoveRow(cnr, row);
}

// The numbered question with its inserts, in a box of the style.
SHORT AskWithInserts(ULONG number, ULONG style, const std::vector<String>& inserts)
{
    SetHelpLibrary(nullptr, 0);
    SetMessageFile(nullptr);
    MessageRef reference;
    MakeMessageRef(reference, number, style);
    String caption;
    return ShowMessageBox(mainWindow, reference, caption, MessageWith(number, inserts));
}

// The refused files' count and the first few of their paths, one a line.
bool ConfirmedForGood(const WindowDesc& cnr, const std::vector<PRECORDCORE>& refused)
{
    SetMessageFile(nullptr);
    String names;
    const std::size_t named = std::min(refused.size(), kRefusedNamed);
    for (std::size_t at = 0; at < named; ++at)
    {
        names = names + (at > 0 ? "\n" : "") + FullPathOf(cnr, refused[at]);
    }
    if (refused.size() > named)
    {
        names = names + "\n" +
                MessageWith(kMsgMoreFiles, {String::FromInt(LONG(refused.size() - named))});
    }
    return AskWithInserts(kMsgDeleteForGood, kQuestion | MB_DEFBUTTON2,
                          {String::FromInt(LONG(refused.size())), names}) == MBID_YES;
}

// The trash takes each file it can; the files it refuses are deleted for
// good only when the user says so for all of them in one question. A file
// that cannot leave its folder at all goes the ordinary way, which reports it.
void DeleteSelected(const WindowDesc& cnr)
{
    if (GetPointerProperty(cnr, PROP_CNRFIRSTSELECTED) == nullptr)
    {
        return;
    }
    WaitPointer();
    if (!Confirmed(kMsgDelete, kQuestion | MB_DEFBUTTON2))
    {
        ArrowPointer();
        return;
    }
    std::vector<PRECORDCORE> refused;
    PRECORDCORE row = FirstSelected(cnr);
    while (row != nullptr)
    {
        const PRECORDCORE next = CnrNextSelected(cnr, row);
        if (RowFileExists(mainWindow, cnr, row))
        {
            const HOBJECT object = WinQueryObject(RowFile(cnr, row).Text());
            if (object != 0 && WinDestroyObject(object) != FALSE)
            {
                RemoveRow(cnr, row);
            }
            else if (object != 0 &&
                     WinGetLastError(GetApplication()->AnchorBlock) == PMERR_OBJECT_FIXED)
            {
                DeleteForGood(cnr, row);
            }
            else
            {
                refused.push_back(row);
            }
        }
        row = next;
    }
    if (!refused.empty() && ConfirmedForGood(cnr, refused))
    {
        for (PRECORDCORE kept : refused)
        {
            DeleteForGood(cnr, kept);
        }
    }
    ArrowPointer();
}

void RemoveDraggedRows()
{
    const WindowDesc cnr = Results();
    WaitPointer();
    if (dragRecord != nullptr && IsSelected(cnr, dragRecord))
    {
        PRECORDCORE row = FirstSelected(cnr);
        while (row != nullptr)
        {
            const PRECORDCORE next = CnrNextSelected(cnr, row);
            RemoveRow(cnr, row);
            row = next;
        }
    }
    else if (dragRecord != nullptr)
    {
        RemoveRow(cnr, dragRecord);
    }
    ArrowPointer();
}

bool Resize(void*& buffer, std::size_t bytes)
{
    void* resized = std::realloc(buffer, bytes);
    if (resized == nullptr)
    {
        return false;
    }
    buffer = resized;
    return true;
}

// Appends the name and its zero byte behind the used bytes of dragNames.
bool AppendName(std::size_t& used, const String& name)
{
    const std::size_t length = std::size_t(name.Length());
    void* names = dragNames;
    if (!Resize(names, used + length + 1))
    {
        return false;
    }
    dragNames = static_cast<char*>(names);
    if (length > 0)
    {
        std::memcpy(dragNames + used, name.Text(), length);
    }
    dragNames[used + length] = '\0';
    used += length + 1;
    return true;
}

bool ConfirmedEdit(std::size_t files)
{
    if (Settings.EditorMultiFile == 0 && files > kFewFilesToEdit)
    {
        return AskWithInserts(kMsgEditMany, kQuestion, {String::FromInt(LONG(files))}) == MBID_YES;
    }
    return Confirmed(kMsgEdit, kQuestion);
}

std::size_t SelectedCount(const WindowDesc& cnr)
{
    std::size_t count = 0;
    for (PRECORDCORE row = FirstSelected(cnr); row != nullptr; row = CnrNextSelected(cnr, row))
    {
        ++count;
    }
    return count;
}

// A name the file can take in its own folder: not empty or blanks only, not
// "." or "..", and holding no separator nor any other character that a DOS
// name cannot hold, so that a rename never moves the file elsewhere.
bool IsPlainFileName(const String& name)
{
    const char* text = name.Text() != nullptr ? name.Text() : "";
    if (name.Trim().Length() == 0 || std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0)
    {
        return false;
    }
    return std::strpbrk(text, "\\/:*?\"<>|") == nullptr;
}

void ShowRenameProblem(ULONG number)
{
    ShowNumberedMessage(number, kError);
}

// The path of another name in the folder of the file at path.
String PathBeside(const String& path, const String& name)
{
    LONG end = -1;
    for (LONG at = 0; at < path.Length(); ++at)
    {
        const char c = path.Text()[at];
        end = c == '/' || c == '\\' ? at : end;
    }
    return path.Mid(0, end + 1) + name;
}

// Whether another file than the one at source holds the name at fullPath, in
// any case: names differ in more than case here.
bool NameTakenByAnother(const String& fullPath, const String& source)
{
    return PathExists(fullPath) && FileNativePath(fullPath) != FileNativePath(source);
}

// The edited Name cell of the row: the row's own file takes the new name in
// its folder, or keeps its own, which the cell shows again.
void RenameRow(const WindowDesc& cnr, PRECORDCORE row, PFIELDINFO nameColumn, const String& edited)
{
    const String old = FullPathOf(cnr, row);
    const String oldName = FileNameOfPath(old);
    if (edited == oldName)
    {
        CnrSetFieldString(cnr, row, nameColumn, oldName);
        return;
    }
    if (!IsPlainFileName(edited))
    {
        CnrSetFieldString(cnr, row, nameColumn, oldName);
        ShowRenameProblem(kMsgNameRefused);
        return;
    }
    const String source = RowFile(cnr, row);
    if (!PathExists(source))
    {
        CnrSetFieldString(cnr, row, nameColumn, oldName);
        ShowFileProblem(mainWindow, kTextFileNotFound, old);
        return;
    }
    const String target = PathBeside(source, edited);
    if (NameTakenByAnother(PathBeside(old, edited), source) || FileRename(source, target) != FileOk)
    {
        CnrSetFieldString(cnr, row, nameColumn, oldName);
        ShowRenameProblem(kMsgRenameFailed);
        return;
    }
    CnrSetFieldString(cnr, row, nameColumn, edited);
    CnrSetFieldString(cnr, row, ColumnAt(cnr, kFullPathColumn), PathBeside(old, edited));
    SetRowNativePath(cnr, row, target);
    FileWriteTextEA(target, kLongNameEa, edited);
}

} // namespace

std::vector<String> EditorArgumentTexts(const std::vector<String>& fullPaths)
{
    const SettingsRecord& s = Settings;
    std::vector<String> texts;
    if (s.EditorMultiFile != 0)
    {
        String text = s.EditorPrefixPerFile == 0 ? s.EditorPrefix : String("");
        for (const String& path : fullPaths)
        {
            if (s.EditorPrefixPerFile != 0)
            {
                text = text + s.EditorPrefix + " ";
            }
            text = text + EditorPath(path) + " ";
            if (s.EditorSuffixPerFile != 0)
            {
                text = text + s.EditorSuffix + " ";
            }
        }
        if (s.EditorSuffixPerFile == 0)
        {
            text = text + s.EditorSuffix;
        }
        texts.push_back(text);
        return texts;
    }
    for (const String& path : fullPaths)
    {
        texts.push_back(s.EditorPrefix + " " + EditorPath(path) + " " + s.EditorSuffix);
    }
    return texts;
}

void EditSelected()
{
    const WindowDesc cnr = Results();
    if (FirstSelected(cnr) == nullptr)
    {
        return;
    }
    WaitPointer();
    if (!ConfirmedEdit(SelectedCount(cnr)))
    {
        ArrowPointer();
        return;
    }
    std::vector<String> paths;
    for (PRECORDCORE row = FirstSelected(cnr); row != nullptr; row = CnrNextSelected(cnr, row))
    {
        if (RowFileExists(mainWindow, cnr, row))
        {
            paths.push_back(EditedPath(cnr, row));
        }
    }
    for (const String& arguments :
         paths.empty() ? std::vector<String>() : EditorArgumentTexts(paths))
    {
        if (ExecProgram(Settings.Editor, arguments, EXEC_BACKGROUND) == -1)
        {
            ShowNumberedMessage(kMsgEditorFailed, kError);
            break;
        }
    }
    ArrowPointer();
}

void RunSelected()
{
    const WindowDesc cnr = Results();
    if (FirstSelected(cnr) == nullptr)
    {
        return;
    }
    WaitPointer();
    if (!Confirmed(kMsgRun, kQuestion))
    {
        ArrowPointer();
        return;
    }
    for (PRECORDCORE row = FirstSelected(cnr); row != nullptr; row = CnrNextSelected(cnr, row))
    {
        if (!RowFileExists(mainWindow, cnr, row))
        {
            continue;
        }
        const HOBJECT object = WinQueryObject(RowFile(cnr, row).Text());
        if (object != 0)
        {
            WinSetObjectData(object, "OPEN=DEFAULT");
        }
    }
    ArrowPointer();
}

void SelectAllRows()
{
    const WindowDesc cnr = Results();
    WaitPointer();
    for (PRECORDCORE row = CnrFirstRecord(cnr); row != nullptr; row = CnrNextRecord(cnr, row))
    {
        CnrSetEmphasis(cnr, row, CRA_SELECTED, TRUE);
    }
    ArrowPointer();
}

void SelectNoRows()
{
    const WindowDesc cnr = Results();
    WaitPointer();
    PRECORDCORE row = FirstSelected(cnr);
    while (row != nullptr)
    {
        const PRECORDCORE next = CnrNextSelected(cnr, row);
        CnrSetEmphasis(cnr, row, CRA_SELECTED, FALSE);
        row = next;
    }
    ArrowPointer();
}

bool ResultsPreHandler(HWND /*hwnd*/, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CHAR)
    {
        if ((SHORT1FROMMP(mp1) & KC_VIRTUALKEY) != 0 && SHORT2FROMMP(mp2) == VK_DELETE &&
            renameActive == 0)
        {
            DeleteSelected(Results());
        }
        return false;
    }
    if (msg == DM_DRAGFILECOMPLETE)
    {
        if ((SHORT1FROMMP(mp2) & DF_MOVE) != 0)
        {
            RemoveDraggedRows();
        }
        return true;
    }
    return false;
}

void StartDrag(PCNRDRAGINIT init)
{
    dragRecord = init != nullptr ? init->pRecord : nullptr;
    if (dragRecord == nullptr)
    {
        return;
    }
    const WindowDesc cnr = Results();
    void* names = dragNames;
    if (!Resize(names, 1))
    {
        return;
    }
    dragNames = static_cast<char*>(names);
    std::size_t selected = 0;
    bool draggedIsSelected = false;
    for (PRECORDCORE row = FirstSelected(cnr); row != nullptr; row = CnrNextSelected(cnr, row))
    {
        ++selected;
        draggedIsSelected = draggedIsSelected || row == dragRecord;
    }
    void* list = dragList;
    if (!Resize(list, (selected + 2) * sizeof(PCSZ)))
    {
        return;
    }
    dragList = static_cast<PCSZ*>(list);

    std::size_t used = 0;
    ULONG files = 0;
    if (draggedIsSelected)
    {
        for (PRECORDCORE row = FirstSelected(cnr); row != nullptr; row = CnrNextSelected(cnr, row))
        {
            if (RowFileExists(resultsPage, cnr, row))
            {
                if (!AppendName(used, RowFile(cnr, row)))
                {
                    return;
                }
                ++files;
            }
            else
            {
                WinPostMsg(resultsPage.hwnd, WM_CHAR, MPFROMSHORT(KC_VIRTUALKEY),
                           MPFROM2SHORT(0, VK_ESC));
            }
        }
    }
    else if (RowFileExists(resultsPage, cnr, dragRecord))
    {
        if (!AppendName(used, RowFile(cnr, dragRecord)))
        {
            return;
        }
        files = 1;
    }
    const char* name = dragNames;
    for (ULONG at = 0; at < files; ++at)
    {
        dragList[at] = name;
        name += std::strlen(name) + 1;
    }
    dragList[files] = nullptr;

    const HPOINTER pointer =
        WinQuerySysPointer(HWND_DESKTOP, files == 1 ? SPTR_FILE : SPTR_MULTFILE, FALSE);
    if (files > 0)
    {
        DrgDragFiles(resultsPage.hwnd, dragList, nullptr, nullptr, files, pointer, VK_ENDDRAG,
                     FALSE, 0);
    }
}

void BeginRename()
{
    renameActive = 1;
}

void EndRename(PCNREDITDATA data)
{
    const WindowDesc cnr = Results();
    const PFIELDINFO nameColumn = ColumnAt(cnr, kNameColumn);
    if (data != nullptr && data->id == CID_LEFTDVWND && data->pRecord != nullptr &&
        data->pFieldInfo != nullptr && data->pFieldInfo == nameColumn)
    {
        const String edited =
            data->ppszText != nullptr && *data->ppszText != nullptr ? *data->ppszText : "";
        RenameRow(cnr, data->pRecord, nameColumn, edited);
    }
    renameActive = 0;
}

void FreeDragBuffers()
{
    std::free(dragNames);
    dragNames = nullptr;
    std::free(dragList);
    dragList = nullptr;
}
