// Prints what Apache POI (HSSF) finds in a workbook, one "key: value" line each, for the kept-records
// test to compare a file before and after our library rewrote it.
//   java -cp <poi and its dependencies> ReadFeatures.java FILE
import java.io.FileInputStream;
import java.io.InputStream;
import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.usermodel.*;

public class ReadFeatures {
    public static void main(String[] args) throws Exception {
        try (InputStream in = new FileInputStream(args[0]); HSSFWorkbook wb = new HSSFWorkbook(in)) {
            if (wb.getSummaryInformation() != null)
                System.out.println("title: " + wb.getSummaryInformation().getTitle());
            for (int s = 0; s < wb.getNumberOfSheets(); s++) {
                HSSFSheet sheet = wb.getSheetAt(s);
                String p = "sheet " + sheet.getSheetName() + " ";
                HSSFSheetConditionalFormatting cf = sheet.getSheetConditionalFormatting();
                for (int i = 0; i < cf.getNumConditionalFormattings(); i++) {
                    HSSFConditionalFormatting f = cf.getConditionalFormattingAt(i);
                    StringBuilder ranges = new StringBuilder();
                    for (org.apache.poi.ss.util.CellRangeAddress r : f.getFormattingRanges()) ranges.append(r.formatAsString()).append(' ');
                    StringBuilder rules = new StringBuilder();
                    for (int k = 0; k < f.getNumberOfRules(); k++) rules.append(f.getRule(k).getFormula1()).append(' ');
                    System.out.println(p + "conditional format: " + ranges.toString().trim() + " | " + rules.toString().trim());
                }
                HSSFPatriarch patriarch = sheet.getDrawingPatriarch();
                if (patriarch != null) {
                    for (HSSFShape shape : patriarch.getChildren()) {
                        HSSFClientAnchor a = (HSSFClientAnchor) shape.getAnchor();
                        System.out.println(p + "shape: " + shape.getClass().getSimpleName() + " at " + a.getRow1() + "," + a.getCol1());
                    }
                }
                for (Row row : sheet)
                    for (Cell cell : row)
                        if (cell.getCellType() == CellType.FORMULA) {
                            String array = cell.isPartOfArrayFormulaGroup() ? " (array " + cell.getArrayFormulaRange().formatAsString() + ")" : "";
                            System.out.println(p + "formula " + cell.getAddress() + ": " + cell.getCellFormula() + array);
                        }
            }
            for (Name name : wb.getAllNames())
                System.out.println("name: " + name.getNameName() + " scope " + name.getSheetIndex() + " = " + name.getRefersToFormula());
        }
    }
}
