// The KS-6 workbook composer as the export command sees it: the operations of TLargeKS6ToExcel the
// command calls. The library's composer is made by the factory in use.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "estimate/host_interfaces.hpp"
#include "plugin/print_wait_form.hpp"

namespace plugin {

class IKS6Composer {
public:
    virtual ~IKS6Composer() = default;
    virtual void SetShowUnitCost(bool show) = 0;
    virtual void SetTemplateFile(const std::string& file_name) = 0;
    virtual void SetTotalsKind(const std::string& kind) = 0;
    virtual void SetResultTable(std::shared_ptr<estimate::IQuarnOLETable> table) = 0;
    virtual void SetContext(std::shared_ptr<estimate::IEstDocument> document,
                            std::shared_ptr<estimate::IQuarnOLETable> act_table) = 0;
    // Fills and saves the workbook; false when it did not (ErrorText says why).
    virtual bool Execute(TPrintWaitForm& progress) = 0;
    virtual std::string ErrorText() const = 0;
    virtual std::string OutputFileName() = 0;
    // What the template held that the saved workbook could not keep, one line per kind and place.
    virtual std::vector<std::string> LostLines() { return {}; }
};

using ComposerFactory = std::function<std::unique_ptr<IKS6Composer>()>;

// The composer the export creates: the library's TLargeKS6ToExcel unless a factory was set.
std::unique_ptr<IKS6Composer> CreateKS6Composer();
void SetComposerFactory(ComposerFactory factory);
void ResetComposerFactory();

}  // namespace plugin
