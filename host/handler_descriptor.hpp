// The handler descriptor as the host reads it from the description VARIANT of GetEventHandlerInfo: what
// its dialog shows and which parameter values it passes.
#pragma once

#include <string>
#include <vector>

#include "platform/com.hpp"

namespace host {

struct ParameterDescriptor {
    std::string identifier;  // texts in the code page
    int kind = 0;
    std::string caption;
    std::string sub_caption;
    std::string hint;
    std::string default_value;
    std::string choices;
};

struct HandlerDescriptor {
    std::vector<std::string> context;
    std::string caption;
    std::string name;
    std::string description;
    std::vector<ParameterDescriptor> parameters;
};

// Reads the VT_ARRAY|VT_VARIANT description (bounds 1..9); a VARIANT of another layout raises
// std::runtime_error naming the element.
HandlerDescriptor ReadHandlerDescription(const VARIANT& description);

}  // namespace host
