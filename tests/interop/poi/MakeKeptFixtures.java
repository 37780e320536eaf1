// Writes workbooks whose features the library's model does not hold, with Apache POI (HSSF), as
// fixtures of the kept-records test: conditional formats, an autofilter, shapes, a text box, a
// picture, a cell comment, an array formula and document properties.
//   java -cp <poi and its dependencies> MakeKeptFixtures.java OUTDIR
import java.io.FileOutputStream;
import java.io.OutputStream;
import org.apache.poi.hpsf.SummaryInformation;
import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.usermodel.*;
import org.apache.poi.ss.util.CellRangeAddress;

public class MakeKeptFixtures {
    // A 2x2 PNG, red and white.
    static final byte[] PNG = java.util.Base64.getDecoder().decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwPCfgYGBgYGBAQAqKgP9CUj0kAAAAABJRU5ErkJggg==");

    public static void main(String[] args) throws Exception {
        String dir = args[0];
        HSSFWorkbook wb = new HSSFWorkbook();
        HSSFSheet data = wb.createSheet("Data");
        HSSFSheet other = wb.createSheet("Other");
        for (int r = 0; r < 8; r++) {
            HSSFRow row = data.createRow(r);
            row.createCell(0).setCellValue(r + 1);
            row.createCell(1).setCellValue("item " + (r + 1));
        }
        // Conditional formats: a cell-value rule over A1:A8 and a formula rule over B1:B8.
        HSSFSheetConditionalFormatting cf = data.getSheetConditionalFormatting();
        HSSFConditionalFormattingRule greater = cf.createConditionalFormattingRule(ComparisonOperator.GT, "4");
        greater.createPatternFormatting().setFillBackgroundColor(IndexedColors.RED.getIndex());
        cf.addConditionalFormatting(new CellRangeAddress[] {CellRangeAddress.valueOf("A1:A8")}, greater);
        HSSFConditionalFormattingRule formula = cf.createConditionalFormattingRule("$A5>6");
        formula.createFontFormatting().setFontColorIndex(IndexedColors.BLUE.getIndex());
        cf.addConditionalFormatting(new CellRangeAddress[] {CellRangeAddress.valueOf("B5:B8")}, formula);
        // An autofilter over the table.
        data.setAutoFilter(CellRangeAddress.valueOf("A1:B8"));
        // An array formula over D1:D3.
        data.setArrayFormula("A1:A3*2", CellRangeAddress.valueOf("D1:D3"));
        // Shapes: a rectangle, a text box, a picture; a comment.
        HSSFPatriarch patriarch = data.createDrawingPatriarch();
        HSSFSimpleShape rectangle = patriarch.createSimpleShape(new HSSFClientAnchor(0, 0, 0, 0, (short) 5, 1, (short) 7, 4));
        rectangle.setShapeType(HSSFSimpleShape.OBJECT_TYPE_RECTANGLE);
        HSSFTextbox box = patriarch.createTextbox(new HSSFClientAnchor(0, 0, 0, 0, (short) 5, 6, (short) 8, 9));
        box.setString(new HSSFRichTextString("Text box"));
        int picture = wb.addPicture(PNG, Workbook.PICTURE_TYPE_PNG);
        patriarch.createPicture(new HSSFClientAnchor(0, 0, 0, 0, (short) 9, 1, (short) 10, 3), picture);
        HSSFComment comment = patriarch.createComment(new HSSFClientAnchor(0, 0, 0, 0, (short) 3, 3, (short) 5, 6));
        comment.setString(new HSSFRichTextString("A note"));
        comment.setAuthor("POI");
        data.getRow(2).getCell(1).setCellComment(comment);
        // Another sheet with a formula on the first.
        other.createRow(0).createCell(0).setCellFormula("SUM(Data!A1:A8)");
        // Document properties.
        wb.createInformationProperties();
        SummaryInformation summary = wb.getSummaryInformation();
        summary.setTitle("Kept records");
        summary.setAuthor("Apache POI");
        try (OutputStream out = new FileOutputStream(dir + "/poi_features.xls")) {
            wb.write(out);
        }
    }
}
