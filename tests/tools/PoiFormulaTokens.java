// Prints the BIFF8 formula tokens that Apache POI's HSSF formula parser gives
// for each formula read from standard input, one line each:
//   formula<TAB>hex bytes (tokens, then array-constant data), or ERROR message
// The book has the sheets Sheet1, Sheet2, Sheet3 and "My Sheet"; every formula
// is parsed in a new book as a cell formula of Sheet1.
// With the argument --functions it reads function names instead and prints
//   NAME<TAB>number<TAB>fewest<TAB>most arguments, or NAME<TAB>- when unknown.
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import org.apache.poi.hssf.model.HSSFFormulaParser;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.formula.FormulaType;
import org.apache.poi.ss.formula.function.FunctionMetadata;
import org.apache.poi.ss.formula.function.FunctionMetadataRegistry;
import org.apache.poi.ss.formula.ptg.Ptg;

public class PoiFormulaTokens {
  public static void main(String[] args) throws Exception {
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    String line;
    final boolean functions = args.length > 0 && args[0].equals("--functions");
    while ((line = in.readLine()) != null) {
      if (line.isEmpty()) continue;
      if (functions) {
        FunctionMetadata fm = FunctionMetadataRegistry.getFunctionByName(line);
        System.out.println(fm == null ? line + "\t-"
            : line + "\t" + fm.getIndex() + "\t" + fm.getMinParams() + "\t" + fm.getMaxParams());
        continue;
      }
      StringBuilder out = new StringBuilder(line).append('\t');
      try (HSSFWorkbook wb = new HSSFWorkbook()) {
        for (String s : new String[] {"Sheet1", "Sheet2", "Sheet3", "My Sheet"}) wb.createSheet(s);
        String text = line.startsWith("=") ? line.substring(1) : line;
        Ptg[] ptgs = HSSFFormulaParser.parse(text, wb, FormulaType.CELL, 0);
        byte[] data = new byte[Ptg.getEncodedSize(ptgs)];
        Ptg.serializePtgs(ptgs, data, 0);
        for (int i = 0; i < data.length; i++) {
          if (i > 0) out.append(' ');
          out.append(String.format("%02X", data[i] & 0xFF));
        }
      } catch (Exception e) {
        out.append("ERROR ").append(e.getClass().getSimpleName());
      }
      System.out.println(out);
    }
  }
}
