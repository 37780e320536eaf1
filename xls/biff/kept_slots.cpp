// The slot tables of kept records.
#include "xls/biff/kept_slots.hpp"

#include "xls/basics/record_types.hpp"

namespace xls {

namespace {

// Both overloads turn a slot enum into the plain int the four tables return, where -1 means the
// type has no slot.
constexpr int slot(GlobalsSlot s) {
    return static_cast<int>(s);
}
constexpr int slot(SheetSlot s) {
    return static_cast<int>(s);
}

}  // namespace

// The globals slot of a record type the model writes. Every type not listed gives -1.
int globals_model_slot(std::uint16_t type) {
    switch (type) {
        case kBOF:
        case kFILEPASS:
        case kINTERFACEHDR:
        case kMMS:
        case kINTERFACEEND:
        case kEXCEL9FILE:
        case kDSF:
            // Head gathers the records before protection, including FILEPASS, whose data the
            // stream never encrypts.
            return slot(GlobalsSlot::Head);
        case kTABID:
        case kWINDOWPROTECT:
        case kPROTECT:
        case kPASSWORD:
            return slot(GlobalsSlot::Protection);
        case kWINDOW1:
        case kHIDEOBJ:
        case kDATEMODE:
        case kPRECISION:
            return slot(GlobalsSlot::Window);
        case kFONT:
            return slot(GlobalsSlot::Fonts);
        case kFORMAT:
            return slot(GlobalsSlot::Formats);
        case kXF:
            return slot(GlobalsSlot::XFs);
        case kSTYLE:
            return slot(GlobalsSlot::Styles);
        case kPALETTE:
            return slot(GlobalsSlot::Palette);
        case kBOUNDSHEET:
        case kCOUNTRY:
            // COUNTRY shares the Sheets slot with BOUNDSHEET.
            return slot(GlobalsSlot::Sheets);
        case kSUPBOOK:
        case kEXTERNNAME:
        case kEXTERNSHEET:
        case kNAME:
            return slot(GlobalsSlot::Links);
        case kMSODRAWINGGROUP:
            return slot(GlobalsSlot::DrawingGroup);
        case kRECALCID:
        case kSST:
        case kEXTSST:
        case kEOF:
            // SST, EXTSST and RECALCID share End with EOF.
            return slot(GlobalsSlot::End);
        default:
            return -1;
    }
}

// The sheet slot of a record type the model writes. Every type not listed gives -1.
int sheet_model_slot(std::uint16_t type) {
    switch (type) {
        case kBOF:
        case kINDEX:
        case kCALCMODE:
        case kCALCCOUNT:
        case kREFMODE:
        case kITERATION:
        case kDELTA:
        case kSAVERECALC:
            return slot(SheetSlot::Head);
        case kPRINTHEADERS:
        case kPRINTGRIDLINES:
        case kGUTS:
        case kDEFAULTROWHEIGHT:
        case kWSBOOL:
        case kHORIZONTALPAGEBREAKS:
        case kVERTICALPAGEBREAKS:
            return slot(SheetSlot::PageBreaks);
        case kSETUP:
        case kTOPMARGIN:
        case kBOTTOMMARGIN:
        case kLEFTMARGIN:
        case kRIGHTMARGIN:
        case kHCENTER:
        case kVCENTER:
        case kHEADER:
        case kFOOTER:
            return slot(SheetSlot::Setup);
        // PROTECT and PASSWORD also appear in globals_model_slot, under GlobalsSlot::Protection;
        // which slot applies depends on the table the caller picks for the substream.
        case kPROTECT:
        case kSCENPROTECT:
        case kOBJPROTECT:
        case kPASSWORD:
        case kFEATHEADR:
            return slot(SheetSlot::Protection);
        case kDEFCOLWIDTH:
        case kCOLINFO:
            return slot(SheetSlot::Columns);
        case kDIMENSIONS:
            return slot(SheetSlot::Dimensions);
        case kROW:
            return slot(SheetSlot::Rows);
        case kNUMBER:
        case kRK:
        case kMULRK:
        case kLABELSST:
        case kLABEL:
        case kRSTRING:
        case kBLANK:
        case kMULBLANK:
        case kBOOLERR:
        case kFORMULA:
        case kSTRING:
        case kSHRFMLA:
        case kDBCELL:
            // Every cell record, including STRING, SHRFMLA and DBCELL, lands in Cells.
            return slot(SheetSlot::Cells);
        case kMSODRAWING:
        case kOBJ:
        case kTXO:
        case kNOTE:
            return slot(SheetSlot::Drawings);
        case kWINDOW2:
        case kSCL:
        case kPANE:
            return slot(SheetSlot::Window);
        case kMERGEDCELLS:
            return slot(SheetSlot::Merged);
        case kHLINK:
            return slot(SheetSlot::Links);
        case kDVAL:
        case kDV:
        case kSHEETEXT:
        case kEOF:
            return slot(SheetSlot::End);
        default:
            return -1;
    }
}

// The globals slot for a kept record, a record the model does not write itself. Every type not
// listed gives -1.
int globals_kept_slot(std::uint16_t type) {
    switch (type) {
        case kWRITEACCESS:
        case kCODEPAGE:
            return slot(GlobalsSlot::Head);
        case kBACKUP:
            return slot(GlobalsSlot::Protection);
        case kBOOKBOOL:
        case kREFRESHALL:
            return slot(GlobalsSlot::Window);
        // STYLEEXT and the group below are separate cases that both return Styles.
        case kSTYLEEXT:
            return slot(GlobalsSlot::Styles);
        case kXFCRC:
        case kXFEXT:
        case kDXF:
        case kTABLESTYLES:
            return slot(GlobalsSlot::Styles);
        case kUSESELFS:
            return slot(GlobalsSlot::Palette);
        default:
            return -1;
    }
}

// The sheet slot for a kept record. Every type not listed gives -1.
int sheet_kept_slot(std::uint16_t type) {
    switch (type) {
        case kUNCALCED:
        case kGRIDSET:
            return slot(SheetSlot::Head);
        case kPLS:
        case kHEADERFOOTER:
        case kBACKGROUND:
            return slot(SheetSlot::Setup);
        case kSORT:
        case kAUTOFILTERINFO:
        case kFILTERMODE:
        case kAUTOFILTER:
        case kAUTOFILTER12:
            // These are the types map_kept_records drops as "autofilter or sort" once rows or
            // columns of the sheet were deleted.
            return slot(SheetSlot::Columns);
        // map_kept_records drops SELECTION after edits, so this slot only receives it on a sheet
        // without deletions.
        case kSELECTION:
        case kPLV:
            return slot(SheetSlot::Window);
        case kPHONETICINFO:
        case kCONDFMT:
        case kCF:
        case kCONDFMT12:
        case kCF12:
        case kCFEX:
            // CONDFMT and CF share a slot, keeping the CF records behind their CONDFMT, the group
            // map_kept_records maps together.
            return slot(SheetSlot::Merged);
        case kCODENAME:
        case kFEAT:
        case kFEAT11:
            // CODENAME and the shared-feature records go just before the sheet's EOF.
            return slot(SheetSlot::End);
        default:
            return -1;
    }
}

}  // namespace xls
