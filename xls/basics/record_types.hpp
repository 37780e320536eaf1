// The one table of BIFF8 record type numbers ([MS-XLS] 2.3), named as the standard names them, and the
// names a record listing shows. It depends on nothing, so every layer of the library can use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace xls {

// Data bytes one record may hold ([MS-XLS] 2.1.4); longer data goes on in CONTINUE records where the
// record allows it.
inline constexpr std::size_t kMaxRecordData = 8224;

// In a sheet this record holds a cell formula with its cached result. A string result follows in a
// STRING record.
inline constexpr std::uint16_t kFORMULA = 0x0006;
// Ends each substream that a BOF record begins.
inline constexpr std::uint16_t kEOF = 0x000A;
inline constexpr std::uint16_t kCALCCOUNT = 0x000C;
inline constexpr std::uint16_t kCALCMODE = 0x000D;
inline constexpr std::uint16_t kPRECISION = 0x000E;
inline constexpr std::uint16_t kREFMODE = 0x000F;
inline constexpr std::uint16_t kDELTA = 0x0010;
inline constexpr std::uint16_t kITERATION = 0x0011;
inline constexpr std::uint16_t kPROTECT = 0x0012;
inline constexpr std::uint16_t kPASSWORD = 0x0013;
inline constexpr std::uint16_t kHEADER = 0x0014;
inline constexpr std::uint16_t kFOOTER = 0x0015;
// Lists the sheet ranges that 3-D references (ptg::kRef3d, ptg::kArea3d) point at by index, each
// entry tied to a SUPBOOK record.
inline constexpr std::uint16_t kEXTERNSHEET = 0x0017;
// A defined name, which formulas refer to by index through ptg::kName.
inline constexpr std::uint16_t kNAME = 0x0018;
inline constexpr std::uint16_t kWINDOWPROTECT = 0x0019;
inline constexpr std::uint16_t kVERTICALPAGEBREAKS = 0x001A;
inline constexpr std::uint16_t kHORIZONTALPAGEBREAKS = 0x001B;
// A cell comment, tied to a drawing object whose text is in a TXO record.
inline constexpr std::uint16_t kNOTE = 0x001C;
inline constexpr std::uint16_t kSELECTION = 0x001D;
// Flags whether the workbook's date serials count from 1904 rather than from the 1899 epoch that
// split_serial uses.
inline constexpr std::uint16_t kDATEMODE = 0x0022;
inline constexpr std::uint16_t kEXTERNNAME = 0x0023;
inline constexpr std::uint16_t kLEFTMARGIN = 0x0026;
inline constexpr std::uint16_t kRIGHTMARGIN = 0x0027;
inline constexpr std::uint16_t kTOPMARGIN = 0x0028;
inline constexpr std::uint16_t kBOTTOMMARGIN = 0x0029;
inline constexpr std::uint16_t kPRINTHEADERS = 0x002A;
inline constexpr std::uint16_t kPRINTGRIDLINES = 0x002B;
// Marks the workbook as encrypted. The data of most records after it is encrypted.
inline constexpr std::uint16_t kFILEPASS = 0x002F;
// Fonts are numbered in the order of these records, and XF records refer to them by that number.
inline constexpr std::uint16_t kFONT = 0x0031;
// The data of the preceding record beyond kMaxRecordData goes on in one or more of these, where
// the record allows it.
inline constexpr std::uint16_t kCONTINUE = 0x003C;
inline constexpr std::uint16_t kWINDOW1 = 0x003D;
inline constexpr std::uint16_t kBACKUP = 0x0040;
inline constexpr std::uint16_t kPANE = 0x0041;
inline constexpr std::uint16_t kCODEPAGE = 0x0042;
inline constexpr std::uint16_t kDEFCOLWIDTH = 0x0055;
inline constexpr std::uint16_t kWRITEACCESS = 0x005C;
inline constexpr std::uint16_t kOBJ = 0x005D;
inline constexpr std::uint16_t kSAVERECALC = 0x005F;
inline constexpr std::uint16_t kOBJPROTECT = 0x0063;
// Width, format and hidden state of a range of columns.
inline constexpr std::uint16_t kCOLINFO = 0x007D;
inline constexpr std::uint16_t kIMDATA = 0x007F;
inline constexpr std::uint16_t kGUTS = 0x0080;
inline constexpr std::uint16_t kWSBOOL = 0x0081;
inline constexpr std::uint16_t kGRIDSET = 0x0082;
inline constexpr std::uint16_t kHCENTER = 0x0083;
inline constexpr std::uint16_t kVCENTER = 0x0084;
// Name, type and the stream offset of the BOF record of one sheet, in the workbook globals.
inline constexpr std::uint16_t kBOUNDSHEET = 0x0085;
inline constexpr std::uint16_t kCOUNTRY = 0x008C;
inline constexpr std::uint16_t kHIDEOBJ = 0x008D;
inline constexpr std::uint16_t kPALETTE = 0x0092;
inline constexpr std::uint16_t kSCL = 0x00A0;
inline constexpr std::uint16_t kSETUP = 0x00A1;
// MULRK and MULBLANK each cover several adjacent cells of one row in one record.
inline constexpr std::uint16_t kMULRK = 0x00BD;
inline constexpr std::uint16_t kMULBLANK = 0x00BE;
inline constexpr std::uint16_t kMMS = 0x00C1;
inline constexpr std::uint16_t kRSTRING = 0x00D6;
// Follows a block of rows and holds offsets that lead to the cell records of those rows.
inline constexpr std::uint16_t kDBCELL = 0x00D7;
inline constexpr std::uint16_t kBOOKBOOL = 0x00DA;
inline constexpr std::uint16_t kSCENPROTECT = 0x00DD;
// Cell and style formats, which cells refer to by index.
inline constexpr std::uint16_t kXF = 0x00E0;
inline constexpr std::uint16_t kINTERFACEHDR = 0x00E1;
inline constexpr std::uint16_t kINTERFACEEND = 0x00E2;
inline constexpr std::uint16_t kMERGEDCELLS = 0x00E5;
// Drawing data shared by the workbook's sheets. Each sheet's own drawing data goes in MSODRAWING,
// with OBJ and TXO records for its objects and text.
inline constexpr std::uint16_t kMSODRAWINGGROUP = 0x00EB;
inline constexpr std::uint16_t kMSODRAWING = 0x00EC;
inline constexpr std::uint16_t kMSODRAWINGSELECTION = 0x00ED;
// The shared string table: a LABELSST cell holds an index into it, and EXTSST holds offsets into
// the SST as a lookup aid.
inline constexpr std::uint16_t kSST = 0x00FC;
inline constexpr std::uint16_t kLABELSST = 0x00FD;
inline constexpr std::uint16_t kEXTSST = 0x00FF;
inline constexpr std::uint16_t kRRDHEAD = 0x0138;
inline constexpr std::uint16_t kTABID = 0x013D;
inline constexpr std::uint16_t kUSESELFS = 0x0160;
inline constexpr std::uint16_t kDSF = 0x0161;
inline constexpr std::uint16_t kUSREXCL = 0x0194;
inline constexpr std::uint16_t kFILELOCK = 0x0195;
inline constexpr std::uint16_t kRRDINFO = 0x0196;
// The workbooks (this one, external ones or add-ins) that EXTERNSHEET entries and EXTERNNAME
// records refer to.
inline constexpr std::uint16_t kSUPBOOK = 0x01AE;
// Conditional formatting: a CONDFMT record is followed by its CF rules.
inline constexpr std::uint16_t kCONDFMT = 0x01B0;
inline constexpr std::uint16_t kCF = 0x01B1;
// Data validation: a DVAL record is followed by its DV records.
inline constexpr std::uint16_t kDVAL = 0x01B2;
inline constexpr std::uint16_t kTXO = 0x01B6;
inline constexpr std::uint16_t kHLINK = 0x01B8;
inline constexpr std::uint16_t kDV = 0x01BE;
inline constexpr std::uint16_t kEXCEL9FILE = 0x01C0;
inline constexpr std::uint16_t kRECALCID = 0x01C1;
// The used range of a sheet.
inline constexpr std::uint16_t kDIMENSIONS = 0x0200;
inline constexpr std::uint16_t kBLANK = 0x0201;
inline constexpr std::uint16_t kNUMBER = 0x0203;
inline constexpr std::uint16_t kLABEL = 0x0204;
inline constexpr std::uint16_t kBOOLERR = 0x0205;
inline constexpr std::uint16_t kSTRING = 0x0207;
// Height and default format of one row.
inline constexpr std::uint16_t kROW = 0x0208;
// Row range of the sheet and offsets of its DBCELL records.
inline constexpr std::uint16_t kINDEX = 0x020B;
// ARRAY and SHRFMLA follow a FORMULA record whose formula spans a range or is shared across one.
inline constexpr std::uint16_t kARRAY = 0x0221;
inline constexpr std::uint16_t kDEFAULTROWHEIGHT = 0x0225;
inline constexpr std::uint16_t kWINDOW2 = 0x023E;
// One number in the compact RK encoding.
inline constexpr std::uint16_t kRK = 0x027E;
inline constexpr std::uint16_t kSTYLE = 0x0293;
// A number format string with the index that XF records use for it.
inline constexpr std::uint16_t kFORMAT = 0x041E;
inline constexpr std::uint16_t kSHRFMLA = 0x04BC;
inline constexpr std::uint16_t kHLINKTOOLTIP = 0x0800;
// Begins the workbook globals and each sheet substream.
inline constexpr std::uint16_t kBOF = 0x0809;
inline constexpr std::uint16_t kFEATHEADR = 0x0867;
inline constexpr std::uint16_t kFEAT = 0x0868;

struct RecordTypeName {
    std::uint16_t type;
    std::string_view name;
};

// The entries follow the constants in the same ascending order. A type with a constant but no
// entry here gets no name in listings, so a new record type needs both. to_array deduces the
// length, so adding an entry needs no count.
inline constexpr std::array kRecordTypeNames = std::to_array<RecordTypeName>({
    {kFORMULA, "FORMULA"},
    {kEOF, "EOF"},
    {kCALCCOUNT, "CALCCOUNT"},
    {kCALCMODE, "CALCMODE"},
    {kPRECISION, "PRECISION"},
    {kREFMODE, "REFMODE"},
    {kDELTA, "DELTA"},
    {kITERATION, "ITERATION"},
    {kPROTECT, "PROTECT"},
    {kPASSWORD, "PASSWORD"},
    {kHEADER, "HEADER"},
    {kFOOTER, "FOOTER"},
    {kEXTERNSHEET, "EXTERNSHEET"},
    {kNAME, "NAME"},
    {kWINDOWPROTECT, "WINDOWPROTECT"},
    {kVERTICALPAGEBREAKS, "VERTICALPAGEBREAKS"},
    {kHORIZONTALPAGEBREAKS, "HORIZONTALPAGEBREAKS"},
    {kNOTE, "NOTE"},
    {kSELECTION, "SELECTION"},
    {kDATEMODE, "DATEMODE"},
    {kEXTERNNAME, "EXTERNNAME"},
    {kLEFTMARGIN, "LEFTMARGIN"},
    {kRIGHTMARGIN, "RIGHTMARGIN"},
    {kTOPMARGIN, "TOPMARGIN"},
    {kBOTTOMMARGIN, "BOTTOMMARGIN"},
    {kPRINTHEADERS, "PRINTHEADERS"},
    {kPRINTGRIDLINES, "PRINTGRIDLINES"},
    {kFILEPASS, "FILEPASS"},
    {kFONT, "FONT"},
    {kCONTINUE, "CONTINUE"},
    {kWINDOW1, "WINDOW1"},
    {kBACKUP, "BACKUP"},
    {kPANE, "PANE"},
    {kCODEPAGE, "CODEPAGE"},
    {kDEFCOLWIDTH, "DEFCOLWIDTH"},
    {kWRITEACCESS, "WRITEACCESS"},
    {kOBJ, "OBJ"},
    {kSAVERECALC, "SAVERECALC"},
    {kOBJPROTECT, "OBJPROTECT"},
    {kCOLINFO, "COLINFO"},
    {kIMDATA, "IMDATA"},
    {kGUTS, "GUTS"},
    {kWSBOOL, "WSBOOL"},
    {kGRIDSET, "GRIDSET"},
    {kHCENTER, "HCENTER"},
    {kVCENTER, "VCENTER"},
    {kBOUNDSHEET, "BOUNDSHEET"},
    {kCOUNTRY, "COUNTRY"},
    {kHIDEOBJ, "HIDEOBJ"},
    {kPALETTE, "PALETTE"},
    {kSCL, "SCL"},
    {kSETUP, "SETUP"},
    {kMULRK, "MULRK"},
    {kMULBLANK, "MULBLANK"},
    {kMMS, "MMS"},
    {kRSTRING, "RSTRING"},
    {kDBCELL, "DBCELL"},
    {kBOOKBOOL, "BOOKBOOL"},
    {kSCENPROTECT, "SCENPROTECT"},
    {kXF, "XF"},
    {kINTERFACEHDR, "INTERFACEHDR"},
    {kINTERFACEEND, "INTERFACEEND"},
    {kMERGEDCELLS, "MERGEDCELLS"},
    {kMSODRAWINGGROUP, "MSODRAWINGGROUP"},
    {kMSODRAWING, "MSODRAWING"},
    {kMSODRAWINGSELECTION, "MSODRAWINGSELECTION"},
    {kSST, "SST"},
    {kLABELSST, "LABELSST"},
    {kEXTSST, "EXTSST"},
    {kRRDHEAD, "RRDHEAD"},
    {kTABID, "TABID"},
    {kUSESELFS, "USESELFS"},
    {kDSF, "DSF"},
    {kUSREXCL, "USREXCL"},
    {kFILELOCK, "FILELOCK"},
    {kRRDINFO, "RRDINFO"},
    {kSUPBOOK, "SUPBOOK"},
    {kCONDFMT, "CONDFMT"},
    {kCF, "CF"},
    {kDVAL, "DVAL"},
    {kTXO, "TXO"},
    {kHLINK, "HLINK"},
    {kDV, "DV"},
    {kEXCEL9FILE, "EXCEL9FILE"},
    {kRECALCID, "RECALCID"},
    {kDIMENSIONS, "DIMENSIONS"},
    {kBLANK, "BLANK"},
    {kNUMBER, "NUMBER"},
    {kLABEL, "LABEL"},
    {kBOOLERR, "BOOLERR"},
    {kSTRING, "STRING"},
    {kROW, "ROW"},
    {kINDEX, "INDEX"},
    {kARRAY, "ARRAY"},
    {kDEFAULTROWHEIGHT, "DEFAULTROWHEIGHT"},
    {kWINDOW2, "WINDOW2"},
    {kRK, "RK"},
    {kSTYLE, "STYLE"},
    {kFORMAT, "FORMAT"},
    {kSHRFMLA, "SHRFMLA"},
    {kHLINKTOOLTIP, "HLINKTOOLTIP"},
    {kBOF, "BOF"},
    {kFEATHEADR, "FEATHEADR"},
    {kFEAT, "FEAT"},
});

// The record's name for a listing; empty for a type the table does not know.
constexpr std::string_view record_name(std::uint16_t type) {
    // Linear search. Being constexpr, it resolves a constant type at compile time. If a type were
    // listed twice, the first entry would win.
    for (const RecordTypeName& entry : kRecordTypeNames)
        if (entry.type == type) return entry.name;
    // Callers recognise an unknown type by an empty result.
    return {};
}

}  // namespace xls
