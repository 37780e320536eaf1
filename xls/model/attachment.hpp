// The parts of a workbook and of a sheet that layers above the model define: the workbook's link
// table (xls/links), a sheet's cell comments (xls/drawing) and data validations (xls/links). The model
// owns them through this base and clears them with the workbook or sheet.
#pragma once

namespace xls {

class ModelAttachment {
public:
    virtual ~ModelAttachment() = default;
    // Back to the empty state of a new workbook or sheet.
    virtual void Clear() = 0;
};

}  // namespace xls
