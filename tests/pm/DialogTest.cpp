// The dialog manager: dialogs loaded from the templates of DialogTest.rc, the
// modal loop of WinProcessDlg, the default dialog procedure's keyboard
// navigation, the items in their tab order and the string table.
#include "PmThread.h"
#include "platform/controls.h"
#include "testing/MessageTrace.h"
#include "testing/TestKit.h"

#include <cctype>
#include <cstring>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using pmtest::PmFixture;
using pmtrace::Kind;

constexpr PCSZ kRecorderClass = "DlgRecorder";
constexpr PCSZ kButtonClass = "DlgButton";
constexpr PCSZ kStaticClass = "DlgStatic";

// ---- the tests' window classes ---------------------------------------------

// What a recorder window was told in WM_CREATE.
struct Created
{
    std::string className;
    std::string text;
    bool hasText = false;
    ULONG style = 0;
    ULONG id = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    HWND parent = 0;
    HWND owner = 0;
    HWND insertBehind = 0;
    std::vector<BYTE> ctlData;
};

std::map<ULONG, std::size_t> gCtlDataSize; // by item id: how much to copy
std::map<HWND, Created> gCreated;
std::set<HWND> gAlive;
std::vector<HWND> gClicks;

MRESULT RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
    {
        const auto& create = *static_cast<const CREATESTRUCT*>(mp2);
        Created record;
        record.className = create.pszClass;
        record.hasText = create.pszText != nullptr;
        record.text = create.pszText != nullptr ? create.pszText : "";
        record.style = create.flStyle;
        record.id = create.id;
        record.x = create.x;
        record.y = create.y;
        record.cx = create.cx;
        record.cy = create.cy;
        record.parent = create.hwndParent;
        record.owner = create.hwndOwner;
        record.insertBehind = create.hwndInsertBehind;
        if (mp1 != nullptr && mp1 == create.pCtlData)
        {
            const auto* bytes = static_cast<const BYTE*>(mp1);
            record.ctlData.assign(bytes, bytes + gCtlDataSize[create.id]);
        }
        gCreated[hwnd] = record;
        gAlive.insert(hwnd);
        return nullptr;
    }
    case WM_DESTROY:
        gAlive.erase(hwnd);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

bool MatchesMnemonic(HWND hwnd, USHORT character)
{
    char text[64] = {};
    WinQueryWindowText(hwnd, sizeof(text), text);
    const char* tilde = std::strchr(text, '~');
    return tilde != nullptr && tilde[1] != '\0' && character < 128 &&
           std::toupper(static_cast<unsigned char>(tilde[1])) == std::toupper(character);
}

// A button as the dialog manager sees one: its kind from its style, a click
// recorded and, for a push button, told to the owner as WM_COMMAND.
MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const bool push = (style & BS_TYPEMASK) == BS_PUSHBUTTON;
    switch (msg)
    {
    case WM_QUERYDLGCODE:
    {
        ULONG code = DLGC_BUTTON;
        code |= push ? DLGC_PUSHBUTTON : 0;
        code |= (style & BS_TYPEMASK) == BS_RADIOBUTTON ? DLGC_RADIOBUTTON : 0;
        code |= (style & BS_DEFAULT) != 0 ? DLGC_DEFAULT : 0;
        return MRFROMLONG(static_cast<LONG>(code));
    }
    case WM_MATCHMNEMONIC:
        return MRFROMLONG(MatchesMnemonic(hwnd, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
    case BM_CLICK:
        gClicks.push_back(hwnd);
        if (push)
        {
            WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_COMMAND,
                       MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        }
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_QUERYDLGCODE:
        return MRFROMLONG(static_cast<LONG>(DLGC_STATIC));
    case WM_MATCHMNEMONIC:
        return MRFROMLONG(MatchesMnemonic(hwnd, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// ---- dialog procedures -----------------------------------------------------

struct InitDlg
{
    int count = 0;
    HWND hwnd = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    bool lastItemExisted = false;
    bool visible = true;
};
InitDlg gInit;
MRESULT gInitAnswer = MRFROMLONG(FALSE);

MRESULT InitRecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG)
    {
        ++gInit.count;
        gInit.hwnd = hwnd;
        gInit.mp1 = mp1;
        gInit.mp2 = mp2;
        gInit.lastItemExisted = WinWindowFromID(hwnd, 104) != 0;
        gInit.visible = (WinQueryWindowULong(hwnd, QWL_STYLE) & WS_VISIBLE) != 0;
        return gInitAnswer;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// ---- helpers ---------------------------------------------------------------

POINTL Pixels(LONG x, LONG y)
{
    POINTL point{x, y};
    EXPECT_TRUE(WinMapDlgPoints(HWND_DESKTOP, &point, 1, TRUE));
    return point;
}

std::string ClassOf(HWND hwnd)
{
    char name[64] = {};
    WinQueryClassName(hwnd, sizeof(name), name);
    return name;
}

std::string TextOf(HWND hwnd)
{
    char text[128] = {};
    WinQueryWindowText(hwnd, sizeof(text), text);
    return text;
}

std::vector<HWND> ChildrenOf(HWND hwnd)
{
    std::vector<HWND> children;
    for (HWND child = WinQueryWindow(hwnd, QW_TOP); child != 0;
         child = WinQueryWindow(child, QW_NEXT))
    {
        children.push_back(child);
    }
    return children;
}

std::vector<BYTE> Bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> bytes;
    for (int value : values)
    {
        bytes.push_back(static_cast<BYTE>(value));
    }
    return bytes;
}

std::vector<BYTE> PresParamOf(HWND hwnd, ULONG id)
{
    std::vector<BYTE> value(64);
    const ULONG size =
        WinQueryPresParam(hwnd, id, 0, nullptr, ULONG(value.size()), value.data(), QPF_NOINHERIT);
    value.resize(size);
    return value;
}

// A key as the dialog gets it from its focused item.
MRESULT SendKey(HWND dialog, USHORT vk, USHORT fs = 0, USHORT character = 0)
{
    return WinSendMsg(dialog, WM_CHAR, MPFROMSH2CH(static_cast<USHORT>(fs | KC_VIRTUALKEY), 1, 0),
                      MPFROM2SHORT(character, vk));
}

MRESULT SendCharacter(HWND dialog, char character, USHORT fs = 0)
{
    return WinSendMsg(dialog, WM_CHAR, MPFROMSH2CH(static_cast<USHORT>(fs | KC_CHAR), 1, 0),
                      MPFROM2SHORT(static_cast<USHORT>(character), 0));
}

class DialogTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kRecorderClass, RecorderProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, kButtonClass, ButtonProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, kStaticClass, StaticProc, 0, 0));
        gCtlDataSize.clear();
        gCreated.clear();
        gAlive.clear();
        gClicks.clear();
        gInit = {};
        gInitAnswer = MRFROMLONG(FALSE);
        WinGetLastError(hab_);
    }

    HWND Load(ULONG id, PFNWP proc = nullptr, HWND owner = 0, PVOID params = nullptr)
    {
        return WinLoadDlg(HWND_DESKTOP, owner, proc, 0, id, params);
    }
    static HWND Item(HWND dialog, ULONG id) { return WinWindowFromID(dialog, id); }
};

// ---- loading ---------------------------------------------------------------

struct ExpectedItem
{
    ULONG id;
    ULONG parentId;   // 100: the frame
    const char* text; // nullptr: none
    ULONG style;
    SHORT place[4]; // dialog units
    std::vector<BYTE> ctlData;
};

TEST_F(DialogTest, EveryItemGetsEveryFieldOfItsTemplate)
{
    gCtlDataSize = {{101, 4}, {103, 4}};
    const HWND owner = MakeWindow();
    const HWND dialog = Load(100, nullptr, owner);
    ASSERT_NE(dialog, 0u);

    const std::vector<ExpectedItem> items = {
        {101,
         100,
         "First",
         WS_VISIBLE | WS_TABSTOP | WS_GROUP | 0x0005,
         {4, 8, 40, 12},
         Bytes({0x04, 0x03, 0x02, 0x01})},
        {102, 100, nullptr, WS_VISIBLE, {50, -8, 30, 12}, {}},
        {103, 102, "Inner", WS_VISIBLE | WS_TABSTOP, {2, 3, 10, 5}, Bytes({8, 0, 33, 0})},
        {104, 100, "Last ✓", WS_DISABLED, {90, 40, 1, 1}, {}},
    };
    for (const ExpectedItem& expected : items)
    {
        SCOPED_TRACE(expected.id);
        const HWND parent = expected.parentId == 100 ? dialog : Item(dialog, expected.parentId);
        const HWND hwnd = Item(parent, expected.id);
        ASSERT_NE(hwnd, 0u);
        ASSERT_EQ(gCreated.count(hwnd), 1u);
        const Created& created = gCreated[hwnd];
        EXPECT_EQ(created.className, kRecorderClass);
        EXPECT_EQ(ClassOf(hwnd), kRecorderClass);
        EXPECT_EQ(created.hasText, expected.text != nullptr);
        EXPECT_EQ(TextOf(hwnd), expected.text != nullptr ? expected.text : "");
        EXPECT_EQ(created.style, expected.style);
        EXPECT_EQ(WinQueryWindowULong(hwnd, QWL_STYLE), expected.style);
        EXPECT_EQ(created.id, expected.id);
        EXPECT_EQ(WinQueryWindowUShort(hwnd, QWS_ID), expected.id);
        const POINTL origin = Pixels(expected.place[0], expected.place[1]);
        const POINTL size = Pixels(expected.place[2], expected.place[3]);
        SWP swp{};
        ASSERT_TRUE(WinQueryWindowPos(hwnd, &swp));
        EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}),
                  (std::vector<LONG>{origin.x, origin.y, size.x, size.y}));
        EXPECT_EQ((std::vector<LONG>{created.x, created.y, created.cx, created.cy}),
                  (std::vector<LONG>{origin.x, origin.y, size.x, size.y}));
        EXPECT_EQ(created.parent, parent);
        EXPECT_EQ(created.owner, dialog);
        EXPECT_EQ(WinQueryWindow(hwnd, QW_OWNER), dialog);
        EXPECT_EQ(created.insertBehind, HWND_BOTTOM);
        EXPECT_EQ(created.ctlData, expected.ctlData);
    }

    const HWND first = Item(dialog, 101);
    EXPECT_EQ(PresParamOf(first, PP_FONTNAMESIZE), Bytes({'8', '.', 'H', 'e', 'l', 'v', 0}));
    EXPECT_EQ(PresParamOf(first, PP_FOREGROUNDCOLOR), Bytes({84, 96, 255, 0}));
    EXPECT_TRUE(PresParamOf(Item(dialog, 102), PP_FOREGROUNDCOLOR).empty());

    // The template order is the z-order, topmost first.
    EXPECT_EQ(ChildrenOf(dialog),
              (std::vector<HWND>{Item(dialog, 101), Item(dialog, 102), Item(dialog, 104)}));

    // The frame itself, still hidden.
    EXPECT_EQ(ClassOf(dialog), WC_FRAME);
    EXPECT_EQ(TextOf(dialog), "Every field");
    EXPECT_EQ(WinQueryWindowULong(dialog, QWL_STYLE), FS_NOBYTEALIGN | WS_CLIPSIBLINGS);
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), 100);
    EXPECT_EQ(WinQueryFrameCreateFlags(dialog), FCF_TITLEBAR | FCF_SYSMENU | FCF_NOBYTEALIGN);
    EXPECT_EQ(PresParamOf(dialog, PP_BACKGROUNDCOLOR), Bytes({3, 2, 1, 0}));
    EXPECT_EQ(WinQueryWindow(dialog, QW_PARENT), WinQueryDesktopWindow(hab_, 0));
    EXPECT_EQ(WinQueryWindow(dialog, QW_OWNER), owner);
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(dialog, &swp));
    const POINTL origin = Pixels(10, 20);
    const POINTL size = Pixels(200, 100);
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}),
              (std::vector<LONG>{origin.x, origin.y, size.x, size.y}));
    EXPECT_FALSE(WinIsWindowVisible(dialog));
    EXPECT_TRUE(WinDestroyWindow(dialog));
    EXPECT_TRUE(gAlive.empty());
}

TEST_F(DialogTest, FailedLoadLeavesNothingBehind)
{
    struct Case
    {
        ULONG id;
        ERRORID error;
    };
    for (const Case& c : {Case{101, PMERR_CLASS_NOT_FOUND}, Case{999, PMERR_RESOURCE_NOT_FOUND}})
    {
        SCOPED_TRACE(c.id);
        const std::vector<HWND> before = ChildrenOf(HWND_DESKTOP);
        EXPECT_EQ(Load(c.id), 0u);
        EXPECT_EQ(WinGetLastError(hab_), c.error);
        EXPECT_EQ(ChildrenOf(HWND_DESKTOP), before);
        EXPECT_TRUE(gAlive.empty());
    }
    EXPECT_EQ(gCreated.size(), 1u); // the item before the unknown class was made, then went
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, nullptr, 0, 999, nullptr), DID_ERROR);
}

TEST_F(DialogTest, InitDlgComesOnceEveryItemExistsWithTheCreateParams)
{
    struct Case
    {
        MRESULT answer;
        bool focusSaved; // the first tab item waits for the activation
    };
    for (const Case& c : {Case{MRFROMLONG(FALSE), true}, Case{MRFROMLONG(TRUE), false}})
    {
        gInit = {};
        gInitAnswer = c.answer;
        int marker = 0;
        const HWND dialog = Load(100, InitRecordingProc, 0, &marker);
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(gInit.count, 1);
        EXPECT_EQ(gInit.hwnd, dialog);
        EXPECT_EQ(HWNDFROMMP(gInit.mp1), Item(dialog, 101));
        EXPECT_EQ(gInit.mp2, &marker);
        EXPECT_TRUE(gInit.lastItemExisted);
        EXPECT_FALSE(gInit.visible);
        EXPECT_EQ(WinQueryWindowULong(dialog, QWL_HWNDFOCUSSAVE),
                  c.focusSaved ? Item(dialog, 101) : 0u);
        WinDestroyWindow(dialog);
    }
}

TEST_F(DialogTest, VisibleTemplateShowsTheFrameAfterInitDlgWithItsClientSized)
{
    tracetest::Recording recording;
    const HWND dialog = Load(102);
    ASSERT_NE(dialog, 0u);
    const auto trace = recording.Take();
    const HWND client = Item(dialog, FID_CLIENT);
    const HWND button = Item(client, DID_OK);
    ASSERT_NE(button, 0u);
    EXPECT_TRUE(tracetest::Matches(tracetest::Only(trace, {WM_CREATE, WM_INITDLG, WM_SHOW}),
                                   {{Kind::Sent, dialog, WM_CREATE},
                                    {Kind::Sent, client, WM_CREATE},
                                    {Kind::Sent, button, WM_CREATE},
                                    {Kind::Sent, dialog, WM_INITDLG},
                                    {Kind::Sent, dialog, WM_SHOW}}));
    EXPECT_TRUE(WinIsWindowVisible(dialog));
    RECTL frameRect{};
    SWP clientPos{};
    WinQueryWindowRect(dialog, &frameRect);
    WinQueryWindowPos(client, &clientPos);
    EXPECT_EQ((std::vector<LONG>{clientPos.x, clientPos.y, clientPos.cx, clientPos.cy}),
              (std::vector<LONG>{0, 0, frameRect.xRight, frameRect.yTop}));
    EXPECT_EQ(WinQueryWindow(button, QW_OWNER), dialog);
    // The first tab item lies inside the client.
    EXPECT_EQ(WinEnumDlgItem(dialog, 0, EDI_FIRSTTABITEM), button);
    WinDestroyWindow(dialog);
}

TEST_F(DialogTest, ItemTextAndMessagesByIdentifier)
{
    const HWND dialog = Load(100);
    ASSERT_NE(dialog, 0u);
    EXPECT_TRUE(WinSetDlgItemText(dialog, 101, "Changed"));
    EXPECT_EQ(TextOf(Item(dialog, 101)), "Changed");
    EXPECT_EQ(WinQueryDlgItemTextLength(dialog, 101), 7);
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(WinQueryDlgItemText(dialog, 101, 4, buffer), 3);
    EXPECT_STREQ(buffer, "Cha");
    EXPECT_EQ(WinSendDlgItemMsg(dialog, 101, WM_QUERYWINDOWPARAMS, nullptr, nullptr), nullptr);

    // An id the dialog does not have.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(WinQueryDlgItemText(dialog, 555, sizeof(buffer), buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(WinSetDlgItemText(dialog, 555, "x"));
    EXPECT_EQ(WinQueryDlgItemTextLength(dialog, 555), 0);
    EXPECT_EQ(WinSendDlgItemMsg(dialog, 555, WM_QUERYDLGCODE, nullptr, nullptr), nullptr);
    WinDestroyWindow(dialog);
}

// ---- the items in their order ----------------------------------------------

struct EnumCase
{
    ULONG from; // an item id; 0: none
    ULONG code;
    ULONG expected;
};

void ExpectEnumeration(HWND dialog, HWND itemsParent, const std::vector<EnumCase>& cases)
{
    auto item = [&](ULONG id) -> HWND
    {
        if (id == 0)
        {
            return 0;
        }
        HWND hwnd = WinWindowFromID(itemsParent, id);
        if (hwnd == 0)
        {
            hwnd = WinWindowFromID(dialog, id);
        }
        if (hwnd == 0)
        {
            for (HWND child : ChildrenOf(itemsParent))
            {
                if (HWND inner = WinWindowFromID(child, id); inner != 0)
                {
                    hwnd = inner;
                }
            }
        }
        return hwnd;
    };
    for (const EnumCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "from " << c.from << " code " << c.code);
        EXPECT_EQ(WinEnumDlgItem(dialog, item(c.from), c.code), item(c.expected));
    }
}

TEST_F(DialogTest, EnumDlgItemFollowsTabOrderAndGroups)
{
    const HWND dialog = Load(200);
    ASSERT_NE(dialog, 0u);
    ExpectEnumeration(
        dialog, dialog,
        {
            {0, EDI_FIRSTTABITEM, 1},  {0, EDI_LASTTABITEM, 9},
            {0, EDI_NEXTTABITEM, 1},   {0, EDI_PREVTABITEM, 9},
            {1, EDI_NEXTTABITEM, 3},   {3, EDI_NEXTTABITEM, 8},
            {8, EDI_NEXTTABITEM, 9},   {9, EDI_NEXTTABITEM, 1}, // wraps; 10 is disabled
            {1, EDI_PREVTABITEM, 9},   {3, EDI_PREVTABITEM, 1},
            {4, EDI_NEXTTABITEM, 8}, // from an item that is no tab stop
            {2, EDI_NEXTTABITEM, 3},   {3, EDI_NEXTGROUPITEM, 4},
            {4, EDI_NEXTGROUPITEM, 7}, // 5 is disabled, 6 hidden
            {7, EDI_NEXTGROUPITEM, 3}, // wraps; the label is skipped
            {3, EDI_PREVGROUPITEM, 7}, {7, EDI_PREVGROUPITEM, 4},
            {2, EDI_NEXTGROUPITEM, 3}, {5, EDI_FIRSTGROUPITEM, 3},
            {3, EDI_LASTGROUPITEM, 7}, {1, EDI_NEXTGROUPITEM, 1}, // alone in its group
            {9, EDI_NEXTGROUPITEM, 8}, {8, EDI_PREVGROUPITEM, 9},
        });
    EXPECT_EQ(WinEnumDlgItem(dialog, Item(dialog, 1), 99), 0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_PARAMETER);
    const HWND outside = MakeWindow();
    EXPECT_EQ(WinEnumDlgItem(dialog, outside, EDI_NEXTTABITEM), 0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_HWND);
    WinDestroyWindow(dialog);
}

TEST_F(DialogTest, EnumDlgItemReachesIntoTheClientAndHolders)
{
    const HWND dialog = Load(201);
    ASSERT_NE(dialog, 0u);
    const HWND client = Item(dialog, FID_CLIENT);
    ExpectEnumeration(dialog, client,
                      {
                          {0, EDI_FIRSTTABITEM, 11},
                          {11, EDI_NEXTTABITEM, 13},
                          {13, EDI_NEXTTABITEM, 14},
                          {14, EDI_NEXTTABITEM, 15},
                          {15, EDI_NEXTTABITEM, 11},
                          {11, EDI_PREVTABITEM, 15},
                          {0, EDI_LASTTABITEM, 15},
                      });
    // A window inside an item (an entry field inside a combination box)
    // counts as the item.
    const HWND inner =
        WinCreateWindow(Item(client, 14), kRecorderClass, "", WS_VISIBLE | WS_TABSTOP, 0, 0, 5, 5,
                        0, HWND_TOP, 99, nullptr, nullptr);
    EXPECT_EQ(WinEnumDlgItem(dialog, inner, EDI_NEXTTABITEM), Item(dialog, 15));
    WinDestroyWindow(dialog);
}

// ---- keyboard navigation ---------------------------------------------------

TEST_F(DialogTest, KeysMoveTheFocusAndClickRadioButtons)
{
    const HWND dialog = Load(200);
    ASSERT_NE(dialog, 0u);
    struct Case
    {
        ULONG focus;
        USHORT vk;
        USHORT fs;
        ULONG expectedFocus;
        bool clicked; // the new focus was clicked
    };
    const Case cases[] = {
        {1, VK_TAB, 0, 3, true},      {3, VK_TAB, 0, 8, false},        {9, VK_TAB, 0, 1, false},
        {3, VK_BACKTAB, 0, 1, false}, {1, VK_TAB, KC_SHIFT, 9, false}, {3, VK_RIGHT, 0, 4, true},
        {4, VK_DOWN, 0, 7, true},     {7, VK_DOWN, 0, 3, true},        {3, VK_LEFT, 0, 7, true},
        {4, VK_UP, 0, 3, true},       {1, VK_RIGHT, 0, 1, false},      {8, VK_RIGHT, 0, 9, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "from " << c.focus << " key " << c.vk);
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, Item(dialog, c.focus)));
        gClicks.clear();
        EXPECT_EQ(LONGFROMMR(SendKey(dialog, c.vk, c.fs)), TRUE);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dialog, c.expectedFocus));
        EXPECT_EQ(gClicks, c.clicked ? std::vector<HWND>{Item(dialog, c.expectedFocus)}
                                     : std::vector<HWND>{});
        // The release is the dialog's too, and does nothing.
        EXPECT_EQ(LONGFROMMR(SendKey(dialog, c.vk, c.fs | KC_KEYUP)), TRUE);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dialog, c.expectedFocus));
    }
    // Keys the dialog has no use for are not its.
    EXPECT_EQ(LONGFROMMR(SendKey(dialog, VK_F5)), FALSE);
    WinDestroyWindow(dialog);
}

TEST_F(DialogTest, MnemonicsFocusTheirItem)
{
    const HWND dialog = Load(200);
    ASSERT_NE(dialog, 0u);
    struct Case
    {
        char character;
        USHORT fs;
        ULONG expectedFocus; // 0: no item matched, the focus stays on item 9
        bool clicked;
    };
    const Case cases[] = {
        {'g', 0, 8, true},        // a button is clicked
        {'A', KC_ALT, 1, true},   // with Alt as well
        {'l', 0, 3, false},       // a label gives the focus to the item after it
        {'2', 0, 4, true},        // a radio button is a button too
        {'3', 0, 0, false},       // a disabled item does not match
        {'z', 0, 0, false},       // nothing matches
        {'g', KC_CTRL, 0, false}, // Ctrl+letter is no mnemonic
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.character);
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, Item(dialog, 9)));
        gClicks.clear();
        const bool matched = c.expectedFocus != 0;
        EXPECT_EQ(LONGFROMMR(SendCharacter(dialog, c.character, c.fs)), matched ? TRUE : FALSE);
        const HWND focus = Item(dialog, matched ? c.expectedFocus : 9);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), focus);
        EXPECT_EQ(gClicks, c.clicked ? std::vector<HWND>{focus} : std::vector<HWND>{});
    }
    WinDestroyWindow(dialog);
}

TEST_F(DialogTest, EnterClicksTheDefaultButtonAndEscCancels)
{
    struct Case
    {
        USHORT vk;
        ULONG result;
    };
    for (const Case& c : {Case{VK_NEWLINE, 8}, Case{VK_ENTER, 8}, Case{VK_ESC, DID_CANCEL}})
    {
        SCOPED_TRACE(c.vk);
        const HWND dialog = Load(200);
        ASSERT_NE(dialog, 0u);
        gClicks.clear();
        // From the focus on another button: Enter still means the default one.
        WinSetFocus(HWND_DESKTOP, Item(dialog, 1));
        const USHORT character = c.vk == VK_ESC ? 0x1B : '\r';
        WinPostMsg(dialog, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | KC_CHAR, 1, 0),
                   MPFROM2SHORT(character, c.vk));
        EXPECT_EQ(WinProcessDlg(dialog), c.result);
        EXPECT_EQ(gClicks,
                  c.vk == VK_ESC ? std::vector<HWND>{} : std::vector<HWND>{Item(dialog, 8)});
        WinDestroyWindow(dialog);
    }
}

TEST_F(DialogTest, KeysTypedOnTheFocusedItemReachTheDialog)
{
    const HWND dialog = Load(200);
    ASSERT_NE(dialog, 0u);
    WinShowWindow(dialog, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, dialog);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dialog, 1)); // as WM_INITDLG left it
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dialog, 3));
    testkit::AnswerModal([](HWND, ULONG) { testkit::Key(VK_NEWLINE); });
    EXPECT_EQ(WinProcessDlg(dialog), 8u);
    testkit::ClearAnswers();
    WinDestroyWindow(dialog);
}

// ---- the modal loop --------------------------------------------------------

struct Filtered
{
    HWND hwnd;
    ULONG msg;
    ULONG msgf;
    bool operator==(const Filtered&) const = default;
};
std::vector<Filtered> gFiltered;
ULONG gSwallow = 0;

BOOL FilterHook(HAB /*hab*/, PQMSG pqmsg, ULONG msgf)
{
    gFiltered.push_back({pqmsg->hwnd, pqmsg->msg, msgf});
    return pqmsg->msg == gSwallow && gSwallow != 0 ? TRUE : FALSE;
}

std::vector<ULONG> gUserMessages;

MRESULT CountingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg >= WM_USER)
    {
        gUserMessages.push_back(msg);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class ModalTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        gFiltered.clear();
        gSwallow = 0;
        gUserMessages.clear();
        ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_MSGFILTER, FilterHook, 0));
    }
    void TearDown() override
    {
        WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER, FilterHook, 0);
        DialogTest::TearDown();
    }
};

TEST_F(ModalTest, DismissalEndsTheLoopWithItsResult)
{
    const HWND dialog = Load(300, CountingProc);
    ASSERT_NE(dialog, 0u);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(7), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    EXPECT_EQ(WinProcessDlg(dialog), 7u);
    EXPECT_NE(WinQueryWindowUShort(dialog, QWS_FLAGS) & FF_DLGDISMISSED, 0);
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_RESULT), 7);
    EXPECT_FALSE(WinIsWindowVisible(dialog));

    // Still dismissed: the loop ends at once. Cleared, it runs again.
    EXPECT_EQ(WinProcessDlg(dialog), 7u);
    EXPECT_FALSE(WinIsWindowVisible(dialog));
    WinSetWindowUShort(dialog, QWS_FLAGS,
                       WinQueryWindowUShort(dialog, QWS_FLAGS) & ~FF_DLGDISMISSED);
    WinPostMsg(dialog, WM_CLOSE, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(dialog), DID_CANCEL);
    WinDestroyWindow(dialog);
}

TEST_F(ModalTest, HookSeesEveryMessageOfTheLoop)
{
    const HWND dialog = Load(300, CountingProc);
    ASSERT_NE(dialog, 0u);
    gSwallow = WM_USER + 2;
    WinPostMsg(dialog, WM_USER + 1, nullptr, nullptr);
    WinPostMsg(dialog, WM_USER + 2, nullptr, nullptr);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(3), nullptr);
    EXPECT_EQ(WinProcessDlg(dialog), 3u);
    EXPECT_EQ(gFiltered, (std::vector<Filtered>{{dialog, WM_USER + 1, MSGF_DIALOGBOX},
                                                {dialog, WM_USER + 2, MSGF_DIALOGBOX},
                                                {dialog, WM_COMMAND, MSGF_DIALOGBOX}}));
    EXPECT_EQ(gUserMessages, std::vector<ULONG>{WM_USER + 1}); // the hook swallowed the other
    WinDestroyWindow(dialog);
}

TEST_F(ModalTest, QuitEndsTheLoopAsCancelAndStaysQueued)
{
    const HWND dialog = Load(300);
    ASSERT_NE(dialog, 0u);
    WinPostMsg(0, WM_QUIT, MPFROMLONG(5), nullptr);
    EXPECT_EQ(WinProcessDlg(dialog), DID_CANCEL);
    EXPECT_EQ(gFiltered, (std::vector<Filtered>{{0, WM_QUIT, MSGF_DIALOGBOX}}));
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_FLAGS) & FF_DLGDISMISSED, 0);
    QMSG qmsg{};
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    EXPECT_EQ(LONGFROMMP(qmsg.mp1), 5u);
    WinDestroyWindow(dialog);
}

constexpr ULONG WM_RUNINNER = WM_USER + 20;
constexpr ULONG WM_INNERUP = WM_USER + 21;

struct Nesting
{
    HWND outer = 0;
    ULONG innerResult = 0;
    bool ownerEnabledDuringInner = true;
    USHORT innerFlags = 0;
};
Nesting gNesting;

MRESULT InnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INNERUP)
    {
        gNesting.ownerEnabledDuringInner = WinIsWindowEnabled(gNesting.outer) != FALSE;
        gNesting.innerFlags = WinQueryWindowUShort(hwnd, QWS_FLAGS);
        WinDismissDlg(hwnd, 9);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT OuterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_RUNINNER)
    {
        const HWND inner = WinLoadDlg(HWND_DESKTOP, hwnd, InnerProc, 0, 300, nullptr);
        WinPostMsg(inner, WM_INNERUP, nullptr, nullptr);
        gNesting.innerResult = WinProcessDlg(inner);
        WinDestroyWindow(inner);
        WinDismissDlg(hwnd, gNesting.innerResult + 1);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(ModalTest, DialogRunFromADialogDisablesItsOwnerMeanwhile)
{
    gNesting = {};
    const HWND outer = Load(300, OuterProc);
    ASSERT_NE(outer, 0u);
    gNesting.outer = outer;
    WinPostMsg(outer, WM_RUNINNER, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(outer), 10u);
    EXPECT_EQ(gNesting.innerResult, 9u);
    EXPECT_FALSE(gNesting.ownerEnabledDuringInner);
    EXPECT_NE(gNesting.innerFlags & FF_OWNERDISABLED, 0);
    EXPECT_TRUE(WinIsWindowEnabled(outer));
    WinDestroyWindow(outer);
}

constexpr ULONG WM_LOOPING = WM_USER + 30;
std::promise<void>* gLooping = nullptr;

MRESULT SignallingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_LOOPING && gLooping != nullptr)
    {
        gLooping->set_value();
        gLooping = nullptr;
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(ModalTest, DismissalFromAnotherThreadWakesTheLoop)
{
    const HWND dialog = Load(300, SignallingProc);
    ASSERT_NE(dialog, 0u);
    std::promise<void> looping;
    gLooping = &looping;
    const HMQ hmq = hmq_;
    std::thread other(
        [&looping, dialog, hmq]
        {
            looping.get_future().wait();
            WinDismissDlg(dialog, 6);
            WinPostQueueMsg(hmq, pmtest::WM_FINISHED, nullptr, nullptr);
        });
    WinPostMsg(dialog, WM_LOOPING, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(dialog), 6u);
    // The dismissal may still be sending to this thread after the loop ended.
    QMSG qmsg{};
    while (WinGetMsg(hab_, &qmsg, 0, 0, 0) && qmsg.msg != pmtest::WM_FINISHED)
    {
        WinDispatchMsg(hab_, &qmsg);
    }
    other.join();
    EXPECT_FALSE(WinIsWindowVisible(dialog));
    WinDestroyWindow(dialog);
}

constexpr ULONG WM_DESTROYSELF = WM_USER + 40;
bool gOwnerEnabledInLoop = true;

MRESULT SelfDestroyingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_DESTROYSELF)
    {
        gOwnerEnabledInLoop = WinIsWindowEnabled(WinQueryWindow(hwnd, QW_OWNER)) != FALSE;
        WinDestroyWindow(hwnd);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(ModalTest, DialogDestroyedWithoutDismissalEndsTheLoopWithError)
{
    const HWND owner = MakeWindow();
    const HWND dialog = Load(300, SelfDestroyingProc, owner);
    ASSERT_NE(dialog, 0u);
    gOwnerEnabledInLoop = true;
    WinPostMsg(dialog, WM_DESTROYSELF, nullptr, nullptr);
    EXPECT_EQ(WinProcessDlg(dialog), DID_ERROR);
    EXPECT_FALSE(WinIsWindow(hab_, dialog));
    EXPECT_FALSE(gOwnerEnabledInLoop);
    EXPECT_TRUE(WinIsWindowEnabled(owner));
}

HWND gBoxDialog = 0;

MRESULT DismissAtInitProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG)
    {
        gBoxDialog = hwnd;
        WinDismissDlg(hwnd, 42);
        return MRFROMLONG(TRUE);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(ModalTest, DlgBoxRunsAndDestroysTheDialog)
{
    gBoxDialog = 0;
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, DismissAtInitProc, 0, 300, nullptr), 42u);
    EXPECT_NE(gBoxDialog, 0u);
    EXPECT_FALSE(WinIsWindow(hab_, gBoxDialog));
    EXPECT_TRUE(gFiltered.empty()); // dismissed before the loop took a message
}

TEST_F(ModalTest, ProcessDlgRefusesWindowsItCannotRun)
{
    EXPECT_EQ(WinProcessDlg(0), DID_ERROR);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_HWND);
    pmtest::WindowThread other;
    EXPECT_EQ(WinProcessDlg(other.Window()), DID_ERROR);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_NOT_OWNER_THREAD);
    EXPECT_FALSE(WinDismissDlg(0, 1));
}

// ---- strings ---------------------------------------------------------------

TEST_F(DialogTest, LoadStringCutsAsWindowTextDoes)
{
    struct Case
    {
        ULONG id;
        LONG cchMax;
        const char* expected;
    };
    const Case cases[] = {
        {1, 258, "Hello"},
        {1, 6, "Hello"},
        {1, 5, "Hell"},
        {1, 1, ""},
        {2, 258, "ab€cd"},
        {2, 6, "ab€"},
        {2, 5, "ab"}, // never inside the three bytes of €
        {2, 4, "ab"},
        {2, 3, "ab"},
        {17, 258, "Bundle two"}, // a string of the second bundle
        {3, 258, ""},            // an id its bundle does not hold
        {500, 258, ""},          // an id of a bundle that does not exist
        {0x10000 + 1, 258, ""},  // no string id at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.id << " into " << c.cchMax);
        char buffer[258];
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(WinLoadString(hab_, 0, c.id, c.cchMax, buffer),
                  static_cast<LONG>(std::strlen(c.expected)));
        EXPECT_STREQ(buffer, c.expected);
    }

    // The longest string a bundle holds, into the program's buffer.
    char buffer[258];
    EXPECT_EQ(WinLoadString(hab_, 0, 18, sizeof(buffer), buffer), 254);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(std::string(buffer + 250), "abcd");

    EXPECT_EQ(WinLoadString(hab_, 0, 1, 0, buffer), 0);
    EXPECT_EQ(WinLoadString(hab_, 0, 1, 10, nullptr), 0);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_PARAMETER);
}

TEST_F(DialogTest, NoMenusNoAcceleratorTables)
{
    const HWND dialog = Load(300);
    EXPECT_EQ(WinLoadMenu(dialog, 0, 300), 0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_RESOURCE_NOT_FOUND);
    EXPECT_EQ(WinLoadAccelTable(hab_, 0, 300), 0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_RESOURCE_NOT_FOUND);
    EXPECT_FALSE(WinSetAccelTable(hab_, 12345, dialog));
    EXPECT_TRUE(WinSetAccelTable(hab_, 0, dialog));
    WinDestroyWindow(dialog);
}

} // namespace
