// Apache POI (HSSF) as a peer of our writer and reader on the benchmark workbook.
//   PoiBench write OUT.xls [rows]   the workbook of writer_bench: 4 sheets of rows x 10 columns
//   PoiBench read FILE              opens a workbook and touches every cell's value once
// Each mode prints its own in-process times and the CPU time that the work took in all the JVM's threads
// (the collector's and the compiler's included), so the JVM's start and class loading, which the
// whole-process figure includes, can be told apart from the work itself.
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.InputStream;
import java.io.OutputStream;
import java.lang.management.ManagementFactory;
import org.apache.poi.hssf.usermodel.HSSFCell;
import org.apache.poi.hssf.usermodel.HSSFCellStyle;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.Cell;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.Row;

public final class PoiBench {
    private static final String[] MATERIALS = {"Кирпич керамический", "Цемент М500", "Песок речной",
        "Щебень гранитный", "Арматура А500С", "Бетон B25", "Доска обрезная", "Гвоздь строительный"};
    private static final String[] UNITS = {"m3", "t", "kg", "pcs", "m2"};

    private PoiBench() {}

    private static double secondsSince(long start) { return (System.nanoTime() - start) / 1e9; }

    private static long processCpuNanos() {
        return ((com.sun.management.OperatingSystemMXBean) ManagementFactory.getOperatingSystemMXBean())
            .getProcessCpuTime();
    }

    // The same values, formats and texts as writer_bench: a number in each of columns 0-3 and 8-9,
    // shared strings in columns 4-7, the date and money columns with their own styles.
    private static void write(String out, int rows) throws Exception {
        long cpuStart = processCpuNanos();
        long start = System.nanoTime();
        HSSFWorkbook book = new HSSFWorkbook();
        HSSFCellStyle date = book.createCellStyle();
        date.setDataFormat(book.createDataFormat().getFormat("m/d/yy"));
        HSSFCellStyle money = book.createCellStyle();
        money.setDataFormat(book.createDataFormat().getFormat("#,##0.00"));
        for (int s = 0; s < 4; ++s) {
            HSSFSheet sheet = book.createSheet("Sheet" + (s + 1));
            for (int r = 0; r < rows; ++r) {
                HSSFRow row = sheet.createRow(r);
                row.createCell(0).setCellValue(r);
                row.createCell(1).setCellValue(r * 1.5);
                row.createCell(2).setCellValue(r / 7.0);
                row.createCell(3).setCellValue(1e6 - r * 0.25);
                row.createCell(4).setCellValue(MATERIALS[r % 8]);
                row.createCell(5).setCellValue(UNITS[r % 5]);
                row.createCell(6).setCellValue("Раздел " + (r % 50));
                row.createCell(7).setCellValue("Code-" + (r % 1000));
                HSSFCell day = row.createCell(8);
                day.setCellValue(45000.0 + r % 365);
                day.setCellStyle(date);
                HSSFCell amount = row.createCell(9);
                amount.setCellValue(r * 10.01);
                amount.setCellStyle(money);
            }
        }
        double built = secondsSince(start);
        long saveStart = System.nanoTime();
        try (OutputStream stream = new FileOutputStream(out)) {
            book.write(stream);
        }
        book.close();
        System.out.printf("model %.3f s, save %.3f s, %d cells, work cpu %.3f s%n", built,
            secondsSince(saveStart), rows * 40, (processCpuNanos() - cpuStart) / 1e9);
    }

    // Every cell's value is fetched and folded into a checksum, so no value is left unread.
    private static void read(String path) throws Exception {
        long cpuStart = processCpuNanos();
        long start = System.nanoTime();
        HSSFWorkbook book;
        try (InputStream stream = new FileInputStream(path)) {
            book = new HSSFWorkbook(stream);
        }
        double opened = secondsSince(start);
        long walkStart = System.nanoTime();
        long cells = 0;
        double numbers = 0;
        long textLength = 0;
        for (int s = 0; s < book.getNumberOfSheets(); ++s) {
            for (Row row : book.getSheetAt(s)) {
                for (Cell cell : row) {
                    ++cells;
                    if (cell.getCellType() == CellType.STRING) {
                        textLength += cell.getStringCellValue().length();
                    } else if (cell.getCellType() == CellType.NUMERIC) {
                        numbers += cell.getNumericCellValue();
                    }
                }
            }
        }
        book.close();
        System.out.printf(
            "read %d cells in %.3f s, values walked in %.3f s (sum %.6g, text %d), work cpu %.3f s%n", cells,
            opened, secondsSince(walkStart), numbers, textLength, (processCpuNanos() - cpuStart) / 1e9);
    }

    public static void main(String[] args) throws Exception {
        if (args.length >= 2 && args[0].equals("write")) {
            write(args[1], args.length > 2 ? Integer.parseInt(args[2]) : 50000);
        } else if (args.length == 2 && args[0].equals("read")) {
            read(args[1]);
        } else {
            System.err.println("usage: PoiBench write OUT.xls [rows] | read FILE");
            System.exit(2);
        }
    }
}
