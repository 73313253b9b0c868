#include "tools/rc/ControlData.h"

#include "framework/ControlData.h"
#include "platform/styles.h"
#include "tools/common/ByteWriter.h"

#include <limits>

namespace rc
{

using tools::ByteWriter;

std::vector<std::byte> FrameCtlData(std::uint32_t frameCreateFlags)
{
    ByteWriter out;
    out.U32(frameCreateFlags);
    return out.Take();
}

std::vector<std::byte> EntryFieldCtlData(std::uint16_t textLimit)
{
    ByteWriter out;
    out.U16(sizeof(ENTRYFDATA));
    out.U16(textLimit);
    out.U16(0);
    out.U16(0);
    return out.Take();
}

std::vector<std::byte> NotebookCtlData(const NotebookData& data)
{
    ByteWriter out;
    out.U32(NotebookCtlData::kSize);
    for (const auto& size : {data.majorTab, data.minorTab, data.pageButton})
    {
        out.U16(size ? size->width : NotebookCtlData::kNoWidth);
        out.S16(size ? size->height : NotebookCtlData::kNoHeight);
    }
    return out.Take();
}

namespace
{

void WriteColumn(ByteWriter& out, const ContainerColumn& column)
{
    out.U32(column.flData);
    out.U32(column.flTitle);
    if (column.flTitle & CFA_BITMAPORICON)
    {
        out.U16(column.titleImage);
    }
    else
    {
        out.U32(static_cast<std::uint32_t>(column.title.size() + 1));
        out.CString(column.title);
    }
    out.U32(column.width);
    out.U16(column.objectColumn ? 1 : 0);
    out.U16(column.lastLeftColumn ? 1 : 0);
}

} // namespace

std::optional<std::vector<std::byte>> ContainerCtlData(const ContainerData& data)
{
    ByteWriter out;
    out.U16(0); // the length, patched below
    out.U16(0);
    out.U32(data.attributes);
    out.S32(data.originX);
    out.S32(data.originY);
    out.U32(data.delta);
    out.S32(data.iconWidth);
    out.S32(data.iconHeight);
    out.S32(data.treeIconWidth);
    out.S32(data.treeIconHeight);
    out.U16(data.expandedImage);
    out.U16(data.collapsedImage);
    out.S32(data.lineSpacing);
    out.S32(data.treeIndent);
    out.S32(data.treeLine);
    out.S32(data.splitBar);
    out.U32(static_cast<std::uint32_t>(data.columns.size()));
    for (const auto& column : data.columns)
    {
        WriteColumn(out, column);
    }
    if (out.Size() > std::numeric_limits<std::uint16_t>::max())
    {
        return std::nullopt;
    }
    out.PatchU16(ContainerCtlData::kLength, static_cast<std::uint16_t>(out.Size()));
    return out.Take();
}

std::vector<std::byte> PicButtonCtlData(const PicButtonData& data)
{
    ByteWriter out;
    out.U16(static_cast<std::uint16_t>(PicButtonCtlData::kFrames +
                                       PicButtonCtlData::kFrameSize * data.frames.size()));
    out.U16(PicButtonCtlData::kFormatMarker);
    out.U16(data.lineType);
    out.U16(data.borderWidth);
    out.S16(data.bevelDepth);
    out.U16(data.pattern);
    out.S16(data.kept[0]);
    out.S16(data.kept[1]);
    out.S16(data.interval);
    out.U16(static_cast<std::uint16_t>(data.frames.size()));
    out.S16(data.kept[2]);
    out.S16(data.kept[3]);
    for (const auto& frame : data.frames)
    {
        out.U16(frame.resourceId);
        out.U16(frame.flags);
        out.U16(frame.graphicType);
    }
    return out.Take();
}

} // namespace rc
