// The control data of the framework's controls as a script describes them,
// and the bytes each one becomes in a dialog template.
#pragma once

#include "framework/ControlData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rc
{

std::vector<std::byte> FrameCtlData(std::uint32_t frameCreateFlags);
std::vector<std::byte> EntryFieldCtlData(std::uint16_t textLimit);

struct NotebookData
{
    struct Size
    {
        std::uint16_t width;
        std::int16_t height;
    };
    std::optional<Size> majorTab, minorTab, pageButton; // absent: the notebook's default
};

std::vector<std::byte> NotebookCtlData(const NotebookData& data);

struct ContainerColumn
{
    std::uint32_t flData = 0;
    std::uint32_t flTitle = 0;
    std::string title;            // when flTitle has no CFA_BITMAPORICON
    std::uint16_t titleImage = 0; // when it has
    std::uint32_t width = 0;
    bool objectColumn = false;
    bool lastLeftColumn = false;
};

struct ContainerData
{
    std::uint32_t attributes = 0;
    std::int32_t originX = 0, originY = 0;
    std::uint32_t delta = 0;
    std::int32_t iconWidth = 0, iconHeight = 0;
    std::int32_t treeIconWidth = 0, treeIconHeight = 0;
    std::uint16_t expandedImage = 0, collapsedImage = 0;
    std::int32_t lineSpacing = ContainerCtlData::kDefault;
    std::int32_t treeIndent = ContainerCtlData::kDefault;
    std::int32_t treeLine = ContainerCtlData::kDefault;
    std::int32_t splitBar = ContainerCtlData::kDefault; // no split bar
    std::vector<ContainerColumn> columns;
};

// Absent when the block would not fit its 16-bit length.
std::optional<std::vector<std::byte>> ContainerCtlData(const ContainerData& data);

struct PicButtonFrame
{
    std::uint16_t resourceId;
    std::uint16_t flags;
    std::uint16_t graphicType;
};

struct PicButtonData
{
    std::uint16_t lineType = 1;
    std::uint16_t borderWidth = 1;
    std::int16_t bevelDepth = 1;
    std::uint16_t pattern = 0;
    std::int16_t kept[4] = {0, 0, 0, 0}; // the values of properties 19, 20, 23 and 24
    std::int16_t interval = 0;
    std::vector<PicButtonFrame> frames;
};

std::vector<std::byte> PicButtonCtlData(const PicButtonData& data);

} // namespace rc
