// OLE automation on posix: BSTR, VARIANT and SAFEARRAY with the layout and ownership rules of
// oleaut32, for the few functions the plug-in boundary uses.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/com.hpp"

namespace {

// The block before a BSTR's characters holds their byte count.
constexpr std::size_t kBstrPrefix = 4;
// The block before a SAFEARRAY holds its element type in its last four bytes (16 keeps the alignment).
constexpr std::size_t kArrayPrefix = 16;

// The start of the block that SafeArrayCreate allocated, the pointer that free must receive.
void* array_block(SAFEARRAY* array) {
    return reinterpret_cast<std::uint8_t*>(array) - kArrayPrefix;
}

VARTYPE stored_type(const SAFEARRAY* array) {
    VARTYPE type = 0;
    // Reads the type that SafeArrayCreate copied in just before the header; memcpy reads it
    // without any alignment requirement.
    std::memcpy(&type, reinterpret_cast<const std::uint8_t*>(array) - 4, sizeof type);
    return type;
}

// Unlisted types give 0, which SafeArrayCreate takes as a refusal.
std::size_t element_size(VARTYPE type) {
    switch (type) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
            return 8;
        case VT_BSTR:
        case VT_UNKNOWN:
        case VT_DISPATCH:
            return sizeof(void*);
        case VT_VARIANT:
            return sizeof(VARIANT);
        default:
            return 0;
    }
}

std::size_t element_count(const SAFEARRAY* array) {
    std::size_t count = 1;
    // The product of all dimension sizes: no dimensions give 1, and any empty dimension gives 0.
    for (USHORT d = 0; d < array->cDims; ++d) count *= array->rgsabound[d].cElements;
    return count;
}

// The offset of an element: the first index varies fastest; indices are given first dimension first,
// bounds are stored last dimension first.
bool element_offset(const SAFEARRAY* array, const LONG* indices, std::size_t& offset) {
    std::size_t index = 0, stride = 1;
    for (USHORT d = 0; d < array->cDims; ++d) {
        // Example: bounds given as {3 elements}, {4 elements} with lower bounds 0 are stored
        // reversed, so indices {1, 2} give 1 + 2 * 3 = 7, and the offset is 7 * cbElements.
        const SAFEARRAYBOUND& bound = array->rgsabound[array->cDims - 1 - d];
        // The subtraction is done in 64 bits so that a large index minus a negative lower bound
        // cannot overflow.
        const std::int64_t i = static_cast<std::int64_t>(indices[d]) - bound.lLbound;
        if (i < 0 || i >= static_cast<std::int64_t>(bound.cElements)) return false;
        index += static_cast<std::size_t>(i) * stride;
        stride *= bound.cElements;
    }
    offset = index * array->cbElements;
    return true;
}

void clear_elements(SAFEARRAY* array) {
    const std::size_t count = element_count(array);
    auto* data = static_cast<std::uint8_t*>(array->pvData);
    for (std::size_t i = 0; i < count; ++i) {
        // Only BSTR and VARIANT elements own memory that is released here; every other element
        // type is left untouched.
        if ((array->fFeatures & FADF_BSTR) != 0) {
            BSTR text = nullptr;
            std::memcpy(&text, data + i * array->cbElements, sizeof text);
            SysFreeString(text);
        } else if ((array->fFeatures & FADF_VARIANT) != 0) {
            VariantClear(reinterpret_cast<VARIANT*>(data + i * array->cbElements));
        }
    }
}

}  // namespace

// The layout is a 4-byte byte count, then the characters, then one zero character; the returned
// pointer points at the characters, so it reads as a zero-terminated string.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
    auto* block = static_cast<std::uint8_t*>(std::malloc(kBstrPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    const auto byte_count = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &byte_count, kBstrPrefix);
    auto* characters = reinterpret_cast<OLECHAR*>(block + kBstrPrefix);
    if (text != nullptr) {
        std::memcpy(characters, text, bytes);
    } else {
        std::memset(characters, 0, bytes);
    }
    characters[length] = 0;
    return characters;
}

BSTR SysAllocString(const OLECHAR* text) {
    // A null text gives a null BSTR, which every function here treats as an empty string.
    if (text == nullptr) return nullptr;
    UINT length = 0;
    while (text[length] != 0) ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    // Steps back over the prefix to reach the pointer malloc returned.
    if (text != nullptr) std::free(reinterpret_cast<std::uint8_t*>(text) - kBstrPrefix);
}

UINT SysStringByteLen(BSTR text) {
    if (text == nullptr) return 0;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<std::uint8_t*>(text) - kBstrPrefix, kBstrPrefix);
    return bytes;
}

UINT SysStringLen(BSTR text) {
    // The character count is derived from the stored byte count, so embedded zeros are counted.
    return static_cast<UINT>(SysStringByteLen(text) / sizeof(OLECHAR));
}

void VariantInit(VARIANT* value) {
    value->vt = VT_EMPTY;
    value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
    value->llVal = 0;
}

HRESULT VariantClear(VARIANT* value) {
    if (value == nullptr) return E_INVALIDARG;
    // A VT_BYREF value points at data it does not own, so nothing is freed for it.
    if ((value->vt & VT_BYREF) == 0) {
        if ((value->vt & VT_ARRAY) != 0) {
            const HRESULT hr = SafeArrayDestroy(value->parray);
            // A failure, such as a locked array, returns before VariantInit, leaving the value as
            // it was.
            if (FAILED(hr)) return hr;
        } else if (value->vt == VT_BSTR) {
            SysFreeString(value->bstrVal);
        }
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
    if (destination == nullptr || source == nullptr) return E_INVALIDARG;
    if (destination == source) return S_OK;
    // The deep copy is built in a local first, so a failed copy leaves the destination untouched.
    VARIANT copy = *source;
    if ((source->vt & VT_BYREF) == 0) {
        if ((source->vt & VT_ARRAY) != 0) {
            // A null array is copied as null.
            if (source->parray != nullptr) {
                const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
                if (FAILED(hr)) return hr;
            }
        } else if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
            // Copied by length, not up to the first zero, so embedded zeros survive.
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
        }
    }
    // The destination's old contents are released only once the copy has succeeded; if that
    // release fails, the new copy is freed.
    const HRESULT hr = VariantClear(destination);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *destination = copy;
    return S_OK;
}

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, SAFEARRAYBOUND* bounds) {
    const std::size_t size = element_size(type);
    if (size == 0 || dimensions == 0 || dimensions > 0xFFFF || bounds == nullptr) return nullptr;
    // SAFEARRAY's own size is counted for one bound, so each dimension beyond the first adds one
    // SAFEARRAYBOUND.
    const std::size_t header = sizeof(SAFEARRAY) + (dimensions - 1) * sizeof(SAFEARRAYBOUND);
    // calloc leaves every field zero, so cLocks starts at 0.
    auto* block = static_cast<std::uint8_t*>(std::calloc(1, kArrayPrefix + header));
    if (block == nullptr) return nullptr;
    auto* array = reinterpret_cast<SAFEARRAY*>(block + kArrayPrefix);
    // Stored just before the header, where stored_type reads it back.
    std::memcpy(block + kArrayPrefix - 4, &type, sizeof type);
    array->cDims = static_cast<USHORT>(dimensions);
    array->cbElements = static_cast<ULONG>(size);
    // These flags decide how elements are cleared, copied, put and got.
    array->fFeatures = FADF_HAVEVARTYPE;
    if (type == VT_BSTR) array->fFeatures |= FADF_BSTR;
    if (type == VT_VARIANT) array->fFeatures |= FADF_VARIANT;
    if (type == VT_UNKNOWN) array->fFeatures |= FADF_UNKNOWN;
    if (type == VT_DISPATCH) array->fFeatures |= FADF_DISPATCH;
    // The caller gives the bounds first dimension first; they are kept last dimension first.
    for (UINT d = 0; d < dimensions; ++d) array->rgsabound[dimensions - 1 - d] = bounds[d];
    const std::size_t count = element_count(array);
    // Refuses a count * size product that would overflow size_t.
    if (count != 0 && size > SIZE_MAX / count) {
        std::free(block);
        return nullptr;
    }
    // An array with no elements still gets a one-element block, so pvData is never null.
    array->pvData = std::calloc(count == 0 ? 1 : count, size);
    if (array->pvData == nullptr) {
        std::free(block);
        return nullptr;
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count) {
    // SAFEARRAYBOUND lists cElements before lLbound.
    SAFEARRAYBOUND bound{count, lower_bound};
    return SafeArrayCreate(type, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr) return S_OK;
    // A locked array is refused and left whole.
    if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
    clear_elements(array);
    std::free(array->pvData);
    std::free(array_block(array));
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
    if (source == nullptr || copy == nullptr) return E_INVALIDARG;
    *copy = nullptr;
    SAFEARRAYBOUND bounds[64];
    if (source->cDims > 64) return E_INVALIDARG;
    // Reversed back to the caller's order, because SafeArrayCreate reverses the bounds again.
    for (USHORT d = 0; d < source->cDims; ++d) bounds[d] = source->rgsabound[source->cDims - 1 - d];
    SAFEARRAY* result = SafeArrayCreate(stored_type(source), source->cDims, bounds);
    if (result == nullptr) return E_OUTOFMEMORY;
    const std::size_t count = element_count(source);
    auto* from = static_cast<std::uint8_t*>(source->pvData);
    auto* to = static_cast<std::uint8_t*>(result->pvData);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* target = to + i * result->cbElements;
        const std::uint8_t* element = from + i * source->cbElements;
        if ((source->fFeatures & FADF_BSTR) != 0) {
            BSTR text = nullptr;
            std::memcpy(&text, element, sizeof text);
            BSTR duplicate = text == nullptr ? nullptr : SysAllocStringLen(text, SysStringLen(text));
            std::memcpy(target, &duplicate, sizeof duplicate);
        } else if ((source->fFeatures & FADF_VARIANT) != 0) {
            // The target is zero from calloc, that is VT_EMPTY, so VariantCopy has nothing to
            // clear there.
            const HRESULT hr =
                VariantCopy(reinterpret_cast<VARIANT*>(target), reinterpret_cast<const VARIANT*>(element));
            if (FAILED(hr)) {
                // Frees the copy along with every element already duplicated into it.
                SafeArrayDestroy(result);
                return hr;
            }
        } else {
            std::memcpy(target, element, source->cbElements);
        }
    }
    *copy = result;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array == nullptr ? 0 : array->cDims;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array == nullptr ? 0 : array->cbElements;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
    if (array == nullptr || type == nullptr) return E_INVALIDARG;
    *type = stored_type(array);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    if (dimension < 1 || dimension > array->cDims) return DISP_E_BADINDEX;
    *bound = array->rgsabound[array->cDims - dimension].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    if (dimension < 1 || dimension > array->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dimension];
    *bound = static_cast<LONG>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (array == nullptr) return E_INVALIDARG;
    // While the count is non-zero, SafeArrayDestroy refuses the array.
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (array == nullptr) return E_INVALIDARG;
    // Unlocking an array that is not locked is an error and changes nothing.
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* element) {
    if (array == nullptr || indices == nullptr) return E_INVALIDARG;
    std::size_t offset = 0;
    if (!element_offset(array, indices, offset)) return DISP_E_BADINDEX;
    std::uint8_t* target = static_cast<std::uint8_t*>(array->pvData) + offset;
    if ((array->fFeatures & FADF_BSTR) != 0) {
        // For a BSTR array, element is the BSTR itself, not a pointer to one.
        auto text = static_cast<BSTR>(element);
        BSTR duplicate = text == nullptr ? nullptr : SysAllocStringLen(text, SysStringLen(text));
        // The duplicate is made before the old string is freed, so a failed allocation leaves the
        // stored element in place.
        if (text != nullptr && duplicate == nullptr) return E_OUTOFMEMORY;
        BSTR previous = nullptr;
        std::memcpy(&previous, target, sizeof previous);
        SysFreeString(previous);
        std::memcpy(target, &duplicate, sizeof duplicate);
    } else if ((array->fFeatures & FADF_VARIANT) != 0) {
        if (element == nullptr) return E_INVALIDARG;
        // VariantCopy releases the element's old contents once the copy has succeeded.
        return VariantCopy(reinterpret_cast<VARIANT*>(target), static_cast<const VARIANT*>(element));
    } else {
        if (element == nullptr) return E_INVALIDARG;
        std::memcpy(target, element, array->cbElements);
    }
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* element) {
    if (array == nullptr || indices == nullptr || element == nullptr) return E_INVALIDARG;
    std::size_t offset = 0;
    if (!element_offset(array, indices, offset)) return DISP_E_BADINDEX;
    const std::uint8_t* source = static_cast<std::uint8_t*>(array->pvData) + offset;
    if ((array->fFeatures & FADF_BSTR) != 0) {
        BSTR text = nullptr;
        std::memcpy(&text, source, sizeof text);
        // The caller receives its own copy of the string and has to free it.
        BSTR duplicate = text == nullptr ? nullptr : SysAllocStringLen(text, SysStringLen(text));
        std::memcpy(element, &duplicate, sizeof duplicate);
    } else if ((array->fFeatures & FADF_VARIANT) != 0) {
        auto* out = static_cast<VARIANT*>(element);
        // Initialised first, so VariantCopy does not clear whatever the caller's buffer held
        // before.
        VariantInit(out);
        return VariantCopy(out, reinterpret_cast<const VARIANT*>(source));
    } else {
        std::memcpy(element, source, array->cbElements);
    }
    return S_OK;
}
