// The host's type library as C++ interfaces: the estimate document, its tables, cursors and section
// navigators, the scratch book and the database server. Every operation that returns a failing HRESULT
// in the host raises EHostError here; out values are returned.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "xls/basics/variant.hpp"

namespace estimate {

// A failing host call: the HRESULT and the host's own message.
class EHostError : public std::runtime_error {
public:
    EHostError(std::int32_t hresult, const std::string& message)
        : std::runtime_error(message), hresult_(hresult) {}
    std::int32_t HResult() const { return hresult_; }

private:
    std::int32_t hresult_;
};

// HRESULTs the host reports.
inline constexpr std::int32_t kENoInterface = static_cast<std::int32_t>(0x80004002u);
inline constexpr std::int32_t kEFail = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t kEInvalidArg = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t kDispEUnknownName = static_cast<std::int32_t>(0x80020006u);
inline constexpr std::int32_t kDispEBadIndex = static_cast<std::int32_t>(0x8002000Bu);
inline constexpr std::int32_t kDispETypeMismatch = static_cast<std::int32_t>(0x80020005u);
inline constexpr std::int32_t kRpcEServerUnavailable = static_cast<std::int32_t>(0x800706BAu);

class IDataCursor;
class ISectionNavigator;
class IQuarnOLETable;
class IEstDocument;

// Any host object (the IUnknown of the host's objects): what LinkedObject holds and what the call
// record's slots point to.
class IHostObject {
public:
    virtual ~IHostObject() = default;
};

// Row kinds of a table.
inline constexpr int kRowSection = -1;
inline constexpr int kRowPosition = 0;
inline constexpr int kRowResult = 1;

class IDataCursor : public IHostObject {
public:
    virtual void AppendRow(int part) = 0;                                         // slot 8
    virtual void CommitRow(int source_row) = 0;                                   // slot 10
    virtual void EndEdit() = 0;                                                   // slot 12
    virtual xls::Variant ValueAt(int column) = 0;                                 // slot 15
    virtual void SetValueAt(int column, const xls::Variant& value) = 0;           // slot 16
    virtual void GoTo(int row) = 0;                                               // slot 18
    virtual int RowKind() = 0;                                                    // slot 20
    virtual int Level() = 0;                                                      // slot 21
    virtual void SetOption(int option) = 0;                                       // slot 23
    virtual void SetField(std::string_view name, const xls::Variant& value) = 0;  // slot 30
    virtual xls::Variant FieldText(std::string_view name) = 0;                    // slot 34: as entered
    virtual xls::Variant FieldValue(std::string_view name) = 0;  // slot 38: formulas evaluated
    virtual void RecalcRow() = 0;                                // slot 55
    virtual void SetFields(std::string_view names, const xls::Variant& value) = 0;  // slot 65
};

class ISectionNavigator : public IHostObject {
public:
    virtual void SelectLevel(int level) = 0;                   // slot 10: the level less one
    virtual void AddSection(const xls::Variant& caption) = 0;  // slot 12
};

class IQuarnOLETable : public IHostObject {
public:
    virtual std::shared_ptr<IDataCursor> Cursor() = 0;                              // slot 8
    virtual std::shared_ptr<ISectionNavigator> Navigator() = 0;                     // slot 9
    virtual std::string ColumnName(int part, int column) = 0;                       // slot 10
    virtual int ColumnCount(int part) = 0;                                          // slot 12
    virtual int RowCount() = 0;                                                     // slot 14
    virtual xls::Variant Evaluate(std::string_view expression, int precision) = 0;  // slot 33
    virtual int ColumnIndex(std::string_view name, int part) = 0;                   // slot 34
    virtual int TableIndex() = 0;                                                   // slot 36
    virtual int Precision(int part, int column) = 0;                                // slot 48
    virtual void SetPrecision(int part, int column, int precision) = 0;             // slot 49
    virtual std::shared_ptr<IHostObject> LinkedObject() = 0;                        // slot 58
    virtual void SetLinkedObject(std::shared_ptr<IHostObject> object) = 0;          // slot 59
    // Comma-separated lists without spaces: names, type codes (0 text, 2 number), precisions.
    virtual void DefineColumns(int part, std::string_view names, std::string_view types,
                               std::string_view precisions) = 0;  // slot 70
};

class IEstDocument : public IHostObject {
public:
    virtual std::shared_ptr<IQuarnOLETable> TableAt(int index) = 0;         // slot 9
    virtual xls::Variant FileName() = 0;                                    // slot 24
    virtual int TableIndex(std::string_view name) = 0;                      // slot 31
    virtual std::shared_ptr<IQuarnOLETable> RequisitesTable() = 0;          // slot 96
    virtual std::shared_ptr<IQuarnOLETable> MainTable() = 0;                // slot 97
    virtual std::shared_ptr<IQuarnOLETable> TableList() = 0;                // slot 102
    virtual std::shared_ptr<IQuarnOLETable> TableByNumber(int number) = 0;  // slot 105
};

class IScratchBook : public IHostObject {
public:
    // 0 when the book file is opened, the host's error code otherwise.
    virtual int OpenBookFile(std::string_view file, std::string_view text, int mode,
                             bool flag) = 0;                          // slot 7
    virtual int AddTable(std::string_view name, int part_count) = 0;  // slot 8
    virtual std::shared_ptr<IQuarnOLETable> TableAt(int id) = 0;      // slot 9
};

// The database server object "Quarn2.Quarn2Server".
class IDatabaseServer : public IHostObject {
public:
    virtual std::shared_ptr<IScratchBook> NewBook() = 0;          // slot 7
    virtual bool AcceptsBook(std::u16string_view file_name) = 0;  // slot 26
};

// What the handler's call record points to: a host object that may or may not be an estimate
// document or a table (QueryInterface). A failed query raises EHostError with E_NOINTERFACE.
class IHostUnknown : public IHostObject {
public:
    virtual std::shared_ptr<IEstDocument> QueryEstDocument() = 0;
    virtual std::shared_ptr<IQuarnOLETable> QueryTable() = 0;
};

}  // namespace estimate
