// Saving a model with TXLSWriter into a temporary file and reading the workbook stream back record by
// record with TBIFFStream (decrypting after FILEPASS when a password is given).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/byte_order.hpp"
#include "platform/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/filepass.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/xls_file.hpp"
#include "xls/storage/cfile.hpp"

namespace xls::test {

using Bytes = std::vector<std::uint8_t>;

struct WrittenRecord {
    std::uint16_t type = 0;
    Bytes data;
    std::uint32_t offset = 0;  // stream position of the record header
};

// A file name in the temporary folder that is removed with this object.
class TempXls {
public:
    TempXls() {
        static std::atomic<int> counter{0};
        static const unsigned run = std::random_device{}();
        path_ = std::filesystem::temp_directory_path() /
                ("ks6_writer_test_" + std::to_string(run) + "_" + std::to_string(counter++) + ".xls");
    }
    ~TempXls() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::u16string Name() const { return platform::utf8_to_utf16(path_.string()); }
    bool Exists() const { return std::filesystem::exists(path_); }

private:
    std::filesystem::path path_;
};

// The bytes of the "Workbook" stream of a saved file.
inline Bytes workbook_stream_bytes(const std::u16string& file_name) {
    TCFile file(TCFile::kOpen, file_name);
    TCFileStream* stream = file.Root().FindStream("Workbook");
    if (stream == nullptr) return {};
    Bytes bytes(stream->GetSize());
    stream->SeekTo(0);
    if (!bytes.empty()) stream->Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// The records of a saved file, read through TBIFFStream up to the zero padding.
inline std::vector<WrittenRecord> read_records(const std::u16string& file_name,
                                               std::u16string_view password = {}) {
    TCFile file(TCFile::kOpen, file_name);
    TCFileStream* stream = file.Root().FindStream("Workbook");
    std::vector<WrittenRecord> records;
    if (stream == nullptr) return records;
    TBIFFStream biff(*stream);
    std::uint32_t offset = 0;
    while (biff.ReadRecord()) {
        const TBIFFRecord& record = biff.Record();
        const auto bytes = record.Data().Bytes();
        records.push_back({record.Type(), Bytes(bytes.begin(), bytes.end()), offset});
        offset += 4 + static_cast<std::uint32_t>(bytes.size());
        if (record.Type() == kFILEPASS && !password.empty()) {
            const FilePass header = read_filepass(bytes);
            Rc4Key key{};
            if (!CheckPassword(password, header.salt, header.encrypted_verifier,
                               header.encrypted_verifier_hash, key)) {
                ADD_FAILURE() << "the password does not open the file";
                return records;
            }
            biff.SetKeyAndDecrypt(key);
        }
    }
    return records;
}

// The records that open every worksheet substream the writer makes, BOF to DEFCOLWIDTH, in the order of
// [MS-XLS] 2.1.7.20.5, followed by the ones given.
inline std::vector<std::uint16_t> with_worksheet_head(std::initializer_list<std::uint16_t> rest) {
    std::vector<std::uint16_t> types{kBOF,
                                     kINDEX,
                                     kCALCMODE,
                                     kCALCCOUNT,
                                     kREFMODE,
                                     kITERATION,
                                     kDELTA,
                                     kSAVERECALC,
                                     kPRINTHEADERS,
                                     kPRINTGRIDLINES,
                                     kGUTS,
                                     kDEFAULTROWHEIGHT,
                                     kWSBOOL,
                                     kHORIZONTALPAGEBREAKS,
                                     kVERTICALPAGEBREAKS,
                                     kHCENTER,
                                     kVCENTER,
                                     kLEFTMARGIN,
                                     kRIGHTMARGIN,
                                     kTOPMARGIN,
                                     kBOTTOMMARGIN,
                                     kSETUP,
                                     kDEFCOLWIDTH};
    types.insert(types.end(), rest.begin(), rest.end());
    return types;
}

inline std::vector<std::uint16_t> types_of(const std::vector<WrittenRecord>& records) {
    std::vector<std::uint16_t> types;
    for (const WrittenRecord& r : records) types.push_back(r.type);
    return types;
}

// The records of one substream: 0 the globals, 1 the first sheet, ...
inline std::vector<WrittenRecord> substream(const std::vector<WrittenRecord>& records, int index) {
    std::vector<WrittenRecord> out;
    int current = -1;
    for (const WrittenRecord& r : records) {
        if (r.type == kBOF) ++current;
        if (current == index) out.push_back(r);
        if (current > index) break;
    }
    return out;
}

inline std::vector<WrittenRecord> of_type(const std::vector<WrittenRecord>& records, std::uint16_t type) {
    std::vector<WrittenRecord> out;
    for (const WrittenRecord& r : records)
        if (r.type == type) out.push_back(r);
    return out;
}

inline std::uint16_t word_at(const Bytes& data, std::size_t at) {
    return platform::load_le16(std::span(data).subspan(at));
}
inline std::uint32_t dword_at(const Bytes& data, std::size_t at) {
    return platform::load_le32(std::span(data).subspan(at));
}
inline double double_at(const Bytes& data, std::size_t at) {
    return platform::load_le_double(std::span(data).subspan(at));
}

// Saves through a writer of its own (no registration needed).
inline void save(TXLSFile& file, const TempXls& target, std::u16string_view password = {}) {
    TXLSWriter writer(file);
    if (password.empty())
        writer.SaveToFile(target.Name());
    else
        writer.SaveToFileWithPassword(target.Name(), password);
}

}  // namespace xls::test
