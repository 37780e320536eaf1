// The handler registry the host reads through GetEventHandlerInfo: the descriptor of ExportKS6 with its
// three parameter records, and the description VARIANT built from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/com.hpp"

namespace plugin {

struct THandlerParam {
    std::string Identifier;
    std::uint16_t Kind = 0;
    std::uint16_t SecondCode = 0;
    std::string Caption;
    std::string SubCaption;
    std::string Hint;
    std::string DefaultValue;
    std::string Choices;
    std::int32_t Integer1 = 0;
    std::int32_t Integer2 = 0;
    std::int32_t Integer3 = 0;
    std::int32_t Integer4 = 0;
    std::string ExtraString;
    std::uint16_t ThirdCode = 0;
    const THandlerParam* Next = nullptr;
};

struct THandlerInfo {
    std::array<std::string, 7> Context;
    std::string Caption;
    std::string Name;
    std::string Description;
    std::int32_t Integer1 = 0;
    std::int32_t Integer2 = 0;
    std::int32_t Integer3 = 0;
    std::int32_t Integer4 = 0;
    const THandlerParam* Parameters = nullptr;
};

inline constexpr std::int32_t kHandlerCount = 1;

// The descriptor of handler index (0: ExportKS6), texts in code page 1251.
const THandlerInfo& HandlerInfo(std::int32_t index);

// The description VARIANT of a descriptor: VT_ARRAY|VT_VARIANT with bounds 1..9 (the layout the host
// relies on); out is cleared first.
void BuildHandlerDescription(const THandlerInfo& info, VARIANT& out);

}  // namespace plugin
