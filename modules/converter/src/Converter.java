// The address-book converter: device backups (.xbk/.abc) and 34-column CSV files.
//   java -jar listara-converter.jar -i SOURCE -t backup|export -o DEST -T restore|import -v MACHINE
// backup->restore writes BACKUP_ADDRyymmdd.xbk (UTC date) into the folder DEST;
// backup->import and export->import write the CSV file DEST.  The first line of
// ErrorLog.log in the data folder tells how the run ended.
package listara.converter;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.StringReader;
import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.time.ZoneOffset;
import java.time.ZonedDateTime;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import javax.xml.XMLConstants;
import javax.xml.parsers.DocumentBuilder;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.w3c.dom.NodeList;
import org.xml.sax.InputSource;

public final class Converter {
  /** A failure with the reason the log gives. */
  static final class Failure extends Exception {
    private static final long serialVersionUID = 1L;

    Failure(String reason) { super(reason); }
  }

  static final String[] CONTAINERS = {"ADR", "ADRGRP", "ADRGRPSET"};

  static final String[] HEADER = {"Group Name", "Contact Key", "Prefix", "First Name", "Last Name",
      "Suffix", "Display Name", "Company Name", "Department Name", "First Fax Number",
      "Second Fax Number", "Email Address", "Furigana", "One Touch ID", "Notes", "Attenuation",
      "Error Correction Mode", "Fax Mode", "Line Monitor", "Line Selection", "Option Type",
      "Oversea Calls", "Print Transmission Report", "Short Protocol", "Transmission Type",
      "UseDeviceSettings", "UseSubAddSID", "Compression", "PageWidth", "Resolution", "Password",
      "SenderIdentification", "SEP", "SubAddress"};
  // 0-based CSV columns written as text (quoted when needed); Notes (14) is always quoted.
  static final int[] TEXT_COLUMNS = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 30, 31, 32, 33};
  static final int NOTES = 14;

  public static void main(String[] args) {
    int code;
    String line;
    try {
      run(args);
      line = "CONVERSION SUCCESSFUL";
      code = 0;
    } catch (Failure f) {
      line = "CONVERSION FAILED: " + f.getMessage();
      code = 1;
    } catch (RuntimeException | IOException e) {
      line = "CONVERSION FAILED: " + e;
      code = 1;
    }
    writeLog(line);
    System.exit(code);
  }

  // ------------------------------------------------------------------ arguments

  static void run(String[] args) throws Failure, IOException {
    Map<String, String> a = new HashMap<>();
    for (int i = 0; i < args.length; ++i) {
      String k = args[i];
      if (!k.matches("-[itoTv]") || i + 1 >= args.length)
        throw new Failure("unexpected argument " + k);
      a.put(k, args[++i]);
    }
    for (String k : new String[] {"-i", "-t", "-o", "-T", "-v"})
      if (a.get(k) == null || a.get(k).isEmpty()) throw new Failure("missing argument " + k);
    Path source = Paths.get(a.get("-i"));
    String from = a.get("-t"), to = a.get("-T");
    String dest = a.get("-o");
    if (!Files.isRegularFile(source)) throw new Failure("source file not found: " + source);

    if (from.equals("backup") && to.equals("restore")) {
      Path folder = Paths.get(dest);
      if (!Files.isDirectory(folder)) throw new Failure("destination folder not found: " + folder);
      Backup b = readBackup(source);
      String name = "BACKUP_ADDR"
          + ZonedDateTime.now(ZoneOffset.UTC).format(DateTimeFormatter.ofPattern("yyMMdd"))
          + ".xbk";
      replace(folder.resolve(name), writeBackup(b));
    } else if (from.equals("backup") && to.equals("import")) {
      Backup b = readBackup(source);
      replace(Paths.get(dest), encode(writeCsv(csvOfBackup(b))));
    } else if (from.equals("export") && to.equals("import")) {
      List<List<String>> rows = readCsv(source);
      replace(Paths.get(dest), encode(writeCsv(rows)));
    } else {
      throw new Failure("cannot convert " + from + " to " + to);
    }
  }

  // Writes the file whole through a temporary file beside it.
  static void replace(Path target, byte[] bytes) throws Failure {
    Path dir = target.toAbsolutePath().getParent();
    if (dir == null || !Files.isDirectory(dir)) throw new Failure("destination folder not found");
    Path tmp = null;
    try {
      tmp = Files.createTempFile(dir, ".conv", ".tmp");
      Files.write(tmp, bytes);
      try {
        Files.move(tmp, target, StandardCopyOption.REPLACE_EXISTING,
            StandardCopyOption.ATOMIC_MOVE);
      } catch (AtomicMoveNotSupportedException e) {
        Files.move(tmp, target, StandardCopyOption.REPLACE_EXISTING);
      }
      tmp = null;
    } catch (IOException e) {
      throw new Failure("cannot write " + target + ": " + e.getMessage());
    } finally {
      if (tmp != null) {
        try {
          Files.deleteIfExists(tmp);
        } catch (IOException ignored) {
          // the failure above is what counts
        }
      }
    }
  }

  // -------------------------------------------------------------- backup files

  /** Rows of each container, columns by position; null: a column without a value. */
  static final class Backup {
    final List<List<List<String>>> tables = new ArrayList<>();
  }

  static Backup readBackup(Path source) throws Failure, IOException {
    Document doc;
    try {
      DocumentBuilderFactory f = DocumentBuilderFactory.newInstance();
      f.setFeature(XMLConstants.FEATURE_SECURE_PROCESSING, true);
      f.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
      f.setFeature("http://xml.org/sax/features/external-general-entities", false);
      f.setFeature("http://xml.org/sax/features/external-parameter-entities", false);
      f.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
      f.setXIncludeAware(false);
      f.setExpandEntityReferences(false);
      f.setNamespaceAware(false);
      DocumentBuilder b = f.newDocumentBuilder();
      b.setEntityResolver((publicId, systemId) -> new InputSource(new StringReader("")));
      b.setErrorHandler(null);
      try (InputStream in = Files.newInputStream(source)) {
        doc = b.parse(in);
      }
    } catch (IOException e) {
      throw e;
    } catch (Exception e) {
      throw new Failure("not a backup file: " + e.getMessage());
    }
    Element root = doc.getDocumentElement();
    Backup backup = new Backup();
    for (String name : CONTAINERS) {
      List<List<String>> rows = new ArrayList<>();
      NodeList containers = root.getElementsByTagName(name);
      if (root.getTagName().equals(name)) rows.addAll(rowsOf(root));
      for (int c = 0; c < containers.getLength(); ++c) rows.addAll(rowsOf((Element) containers.item(c)));
      backup.tables.add(rows);
    }
    if (backup.tables.get(0).isEmpty()) throw new Failure("the backup file holds no contacts");
    return backup;
  }

  static List<Element> childElements(Node parent) {
    List<Element> out = new ArrayList<>();
    for (Node n = parent.getFirstChild(); n != null; n = n.getNextSibling())
      if (n.getNodeType() == Node.ELEMENT_NODE) out.add((Element) n);
    return out;
  }

  static List<List<String>> rowsOf(Element container) {
    List<List<String>> rows = new ArrayList<>();
    for (Element row : childElements(container)) {
      List<String> cols = new ArrayList<>();
      for (Element col : childElements(row)) {
        Node first = col.getFirstChild();
        cols.add(first == null ? null : (first.getNodeValue() == null ? "" : first.getNodeValue()));
      }
      rows.add(cols);
    }
    return rows;
  }

  static byte[] writeBackup(Backup b) {
    StringBuilder s = new StringBuilder("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BACKUP>\n");
    for (int t = 0; t < CONTAINERS.length; ++t) {
      s.append("  <").append(CONTAINERS[t]).append(">\n");
      for (List<String> row : b.tables.get(t)) {
        s.append("    <row>");
        for (int c = 0; c < row.size(); ++c) {
          String v = row.get(c);
          if (v == null) {
            s.append("<c").append(c).append("/>");
          } else {
            s.append("<c").append(c).append('>');
            escapeXml(s, v);
            s.append("</c").append(c).append('>');
          }
        }
        s.append("</row>\n");
      }
      s.append("  </").append(CONTAINERS[t]).append(">\n");
    }
    s.append("</BACKUP>\n");
    return s.toString().getBytes(StandardCharsets.UTF_8);
  }

  static void escapeXml(StringBuilder s, String v) {
    for (int i = 0; i < v.length(); ++i) {
      char ch = v.charAt(i);
      switch (ch) {
        case '&': s.append("&amp;"); break;
        case '<': s.append("&lt;"); break;
        case '>': s.append("&gt;"); break;
        case '\r': s.append("&#13;"); break;
        case '\n': s.append("&#10;"); break;
        case '\t': s.append("&#9;"); break;
        default:
          if (ch >= 0x20) s.append(ch);  // other control characters have no XML form
      }
    }
  }

  // ------------------------------------------------------------ backup -> CSV

  static String col(List<String> row, int i) {
    return i < row.size() && row.get(i) != null ? row.get(i) : "";
  }

  static boolean has(List<String> row, int i) { return i < row.size() && row.get(i) != null; }

  static long number(String text) {
    String t = text.trim();
    int end = 0;
    if (end < t.length() && (t.charAt(end) == '-' || t.charAt(end) == '+')) ++end;
    while (end < t.length() && Character.isDigit(t.charAt(end)) && t.charAt(end) < 128) ++end;
    try {
      return Long.parseLong(t.substring(0, end));
    } catch (NumberFormatException e) {
      return 0;
    }
  }

  static String num(List<String> row, int i) { return Long.toString(number(col(row, i))); }

  static List<List<String>> csvOfBackup(Backup b) {
    List<List<String>> out = new ArrayList<>();
    out.add(List.of(HEADER));
    Map<Long, Integer> keyOfMember = new HashMap<>();
    int key = 0;
    for (List<String> r : b.tables.get(0)) {
      ++key;
      if (has(r, 33)) keyOfMember.putIfAbsent(number(col(r, 33)), key);
      String[] f = new String[34];
      f[0] = "";
      f[1] = Integer.toString(key);
      f[2] = "";
      f[3] = col(r, 3);
      f[4] = col(r, 2);
      f[5] = "";
      f[6] = "";
      f[7] = col(r, 25);
      f[8] = col(r, 26);
      f[9] = col(r, 4);
      f[10] = col(r, 5);
      f[11] = col(r, 18);
      f[12] = col(r, 1);
      f[13] = has(r, 33) ? col(r, 33) : "";
      f[14] = col(r, 27);
      f[15] = num(r, 16);
      f[16] = number(col(r, 12)) == 2 ? "1" : "0";
      f[17] = num(r, 23);
      f[18] = num(r, 19);
      long line = number(col(r, 13));
      f[19] = line == 2 ? "1" : "0";
      f[20] = num(r, 15);
      f[21] = number(col(r, 10)) == 1 ? "1" : "0";
      f[22] = num(r, 14);
      f[23] = num(r, 17);
      f[24] = !has(r, 11) || number(col(r, 11)) == 0 ? "1" : "0";
      f[25] = "0";
      f[26] = "0";
      f[27] = Long.toString(Math.max(0, number(col(r, 21)) - 1));
      f[28] = num(r, 22);
      f[29] = Long.toString(Math.max(0, number(col(r, 20)) - 1));
      f[30] = col(r, 9);
      f[31] = col(r, 7);
      f[32] = col(r, 8);
      f[33] = col(r, 6);
      out.add(List.of(f));
    }
    List<List<String>> groups = b.tables.get(1), members = b.tables.get(2);
    for (List<String> g : groups) {
      long number = number(col(g, 4));
      String name = col(g, 1), reading = col(g, 2), groupKey = Long.toString(number);
      boolean any = false;
      for (List<String> m : members) {
        if (number(col(m, 0)) != number) continue;
        Integer member = keyOfMember.get(number(col(m, 1)));
        if (member == null) continue;
        out.add(List.of(name, groupKey, Integer.toString(member), reading));
        any = true;
      }
      if (!any) {
        List<String> row = new ArrayList<>(List.of(name, groupKey, "0", reading));
        while (row.size() < 34) row.add("");
        out.add(row);
      }
    }
    return out;
  }

  // --------------------------------------------------------------------- CSV

  static Charset ansiCharset() {
    int cp = 0;
    String v = System.getenv("LISTARA_CODEPAGE");
    if (v != null && v.matches("[0-9]{1,5}")) cp = Integer.parseInt(v);
    if (cp <= 0 || cp >= 0x10000) cp = codePageOfLocale();
    switch (cp) {
      case 932: return Charset.forName("windows-31j");
      case 936: return Charset.forName("GBK");
      case 949: return Charset.forName("x-windows-949");
      case 950: return Charset.forName("x-windows-950");
      case 65001: return StandardCharsets.UTF_8;
      default:
        try {
          return Charset.forName("windows-" + cp);
        } catch (RuntimeException e) {
          return Charset.forName("windows-1252");
        }
    }
  }

  static int codePageOfLocale() {
    String name = null;
    for (String var : new String[] {"LC_ALL", "LC_CTYPE", "LANG"}) {
      String v = System.getenv(var);
      if (v != null && !v.isEmpty()) {
        name = v;
        break;
      }
    }
    if (name == null) return 1252;
    String loc = name, codeset = "";
    int dot = loc.indexOf('.');
    if (dot >= 0) {
      codeset = loc.substring(dot + 1);
      loc = loc.substring(0, dot);
    }
    if (codeset.indexOf('@') >= 0) codeset = codeset.substring(0, codeset.indexOf('@'));
    if (loc.indexOf('@') >= 0) loc = loc.substring(0, loc.indexOf('@'));
    int us = loc.indexOf('_');
    String lang = us >= 0 ? loc.substring(0, us) : loc;
    String territory = us >= 0 ? loc.substring(us + 1) : "";
    if (lang.equals("ja")) return 932;
    if (lang.equals("ko")) return 949;
    if (lang.equals("zh")) return territory.equals("TW") || territory.equals("HK") ? 950 : 936;
    String cs = codeset.replace("-", "").replace("_", "").toLowerCase(Locale.ROOT);
    return cs.equals("utf8") ? 65001 : 1252;
  }

  static byte[] encode(String text) throws Failure {
    CharsetEncoder e = ansiCharset().newEncoder()
        .onMalformedInput(CodingErrorAction.REPLACE)
        .onUnmappableCharacter(CodingErrorAction.REPLACE);
    try {
      java.nio.ByteBuffer bb = e.encode(java.nio.CharBuffer.wrap(text));
      byte[] out = new byte[bb.remaining()];
      bb.get(out);
      return out;
    } catch (java.nio.charset.CharacterCodingException ex) {
      throw new Failure("cannot encode the CSV file");
    }
  }

  static boolean isText(int column) {
    for (int c : TEXT_COLUMNS)
      if (c == column) return true;
    return false;
  }

  static void quoted(StringBuilder s, String v, boolean always) {
    String d = v.replace("\"", "\"\"");
    if (always || !d.equals(v) || v.indexOf(',') >= 0) {
      s.append('"').append(d).append('"');
    } else {
      s.append(v);
    }
  }

  /** The 34-column layout: rows as lists of fields, the header first. */
  static String writeCsv(List<List<String>> rows) {
    StringBuilder s = new StringBuilder();
    boolean header = true;
    for (List<String> row : rows) {
      for (int i = 0; i < row.size(); ++i) {
        if (i > 0) s.append(',');
        String v = row.get(i);
        if (header) {
          s.append(v);
        } else if (!row.get(0).isEmpty()) {
          // group rows: the name and the reading are text, the rest bare
          if (i == 0 || i == 3) quoted(s, v, false);
          else s.append(v);
        } else if (i == NOTES) {
          quoted(s, v.replace("\r\n", "\n"), true);
        } else if (isText(i)) {
          quoted(s, v, false);
        } else {
          s.append(v);
        }
      }
      s.append('\n');
      header = false;
    }
    // Text mode: every line feed, also inside a value, ends in CR LF.
    return s.toString().replace("\r\n", "\n").replace("\n", "\r\n");
  }

  static List<List<String>> readCsv(Path source) throws Failure, IOException {
    byte[] bytes = Files.readAllBytes(source);
    String text = ansiCharset().decode(java.nio.ByteBuffer.wrap(bytes)).toString();
    text = text.replace("\r\n", "\n");
    int eof = text.indexOf('\u001a');
    if (eof >= 0) text = text.substring(0, eof);
    List<List<String>> rows = new ArrayList<>();
    List<String> row = new ArrayList<>();
    StringBuilder field = new StringBuilder();
    boolean inQuotes = false, any = false;
    for (int i = 0; i < text.length(); ++i) {
      char ch = text.charAt(i);
      if (inQuotes) {
        if (ch == '"') {
          if (i + 1 < text.length() && text.charAt(i + 1) == '"') {
            field.append('"');
            ++i;
          } else {
            inQuotes = false;
          }
        } else {
          field.append(ch);
        }
      } else if (ch == '"') {
        inQuotes = true;
        any = true;
      } else if (ch == ',') {
        row.add(field.toString());
        field.setLength(0);
        any = true;
      } else if (ch == '\n') {
        row.add(field.toString());
        field.setLength(0);
        rows.add(row);
        row = new ArrayList<>();
        any = false;
      } else {
        field.append(ch);
        any = true;
      }
    }
    if (inQuotes) throw new Failure("a quoted value is not closed");
    if (any || field.length() > 0) {
      row.add(field.toString());
      rows.add(row);
    }
    if (rows.isEmpty() || !rows.get(0).equals(List.of(HEADER)))
      throw new Failure("not an address book CSV file (the header line differs)");
    for (int n = 1; n < rows.size(); ++n) {
      int size = rows.get(n).size();
      if (size != 34 && size != 4)
        throw new Failure("line " + (n + 1) + " has " + size + " fields, not 34 or 4");
    }
    return rows;
  }

  // --------------------------------------------------------------------- log

  static void writeLog(String line) {
    try {
      String profile = System.getenv("USERPROFILE");
      if (profile == null || profile.isEmpty()) profile = System.getenv("HOME");
      if (profile == null || profile.isEmpty()) return;
      Path folder = Paths.get(profile, BuildInfo.DATA_FOLDER);
      Files.createDirectories(folder);
      Files.write(folder.resolve("ErrorLog.log"),
          (line + "\n").getBytes(StandardCharsets.UTF_8));
    } catch (IOException | RuntimeException e) {
      System.err.println(line);
    }
  }

  private Converter() {}
}
