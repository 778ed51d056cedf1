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
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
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
      Backup b = readBackup(source, false);
      String name = "BACKUP_ADDR"
          + ZonedDateTime.now(ZoneOffset.UTC).format(DateTimeFormatter.ofPattern("yyMMdd"))
          + ".xbk";
      replace(folder.resolve(name), writeBackup(b));
    } else if (from.equals("backup") && to.equals("import")) {
      Backup b = readBackup(source, true);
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

  /**
   * The backup's rows.  asRead: the columns as the viewer's backup parser reads
   * them, white-space-only text left out (a column holding only that has no value).
   */
  static Backup readBackup(Path source, boolean asRead) throws Failure, IOException {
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
      if (root.getTagName().equals(name)) rows.addAll(rowsOf(root, asRead));
      for (int c = 0; c < containers.getLength(); ++c)
        rows.addAll(rowsOf((Element) containers.item(c), asRead));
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

  static List<List<String>> rowsOf(Element container, boolean asRead) {
    List<List<String>> rows = new ArrayList<>();
    for (Element row : childElements(container)) {
      List<String> cols = new ArrayList<>();
      for (Element col : childElements(row)) {
        Node first = col.getFirstChild();
        if (!asRead) {
          cols.add(first == null ? null : (first.getNodeValue() == null ? "" : first.getNodeValue()));
          continue;
        }
        while (first != null && isBlankText(first)) first = first.getNextSibling();
        if (first == null) {
          cols.add(null);
        } else if (first.getNodeType() == Node.TEXT_NODE
            || first.getNodeType() == Node.CDATA_SECTION_NODE) {
          cols.add(first.getNodeValue());
        } else {
          cols.add(first.getNodeType() == Node.ELEMENT_NODE ? textBelow(first) : "");
        }
      }
      rows.add(cols);
    }
    return rows;
  }

  static boolean isBlankText(Node n) {
    if (n.getNodeType() != Node.TEXT_NODE) return false;
    String v = n.getNodeValue();
    for (int i = 0; i < v.length(); ++i) {
      char c = v.charAt(i);
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
  }

  /** Text and CDATA below an element, in document order. */
  static String textBelow(Node element) {
    StringBuilder s = new StringBuilder();
    for (Node n = element.getFirstChild(); n != null; n = n.getNextSibling()) {
      if (n.getNodeType() == Node.ELEMENT_NODE) s.append(textBelow(n));
      else if ((n.getNodeType() == Node.TEXT_NODE && !isBlankText(n))
          || n.getNodeType() == Node.CDATA_SECTION_NODE)
        s.append(n.getNodeValue());
    }
    return s.toString();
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
  // The CSV of a backup file is the CSV the viewer exports of the device book
  // that it builds from the same file: the backup's list files (texts on one
  // line, cut at their widths on whole characters), the list import (name test,
  // composed display name, option values, one membership per member and group,
  // group keys in order of first use) and the device book's export.

  static final int BOOK_SLOTS = 3000, MAX_GROUPS = 200, MAX_MEMBERS = 400;

  static String col(List<String> row, int i) {
    return i < row.size() && row.get(i) != null ? row.get(i) : "";
  }

  static boolean has(List<String> row, int i) { return i < row.size() && row.get(i) != null; }

  /** atoi: blanks skipped, a sign, the digits up to the first other character; int32 range. */
  static int number(String text) {
    int i = 0, n = text.length();
    while (i < n && (text.charAt(i) == ' ' || (text.charAt(i) >= '\t' && text.charAt(i) <= '\r')))
      ++i;
    boolean negative = i < n && text.charAt(i) == '-';
    if (i < n && (text.charAt(i) == '-' || text.charAt(i) == '+')) ++i;
    long v = 0;
    for (; i < n && text.charAt(i) >= '0' && text.charAt(i) <= '9'; ++i)
      if (v <= Integer.MAX_VALUE) v = v * 10 + (text.charAt(i) - '0');
    v = negative ? -Math.min(v, 1L + Integer.MAX_VALUE) : Math.min(v, Integer.MAX_VALUE);
    return (int) v;
  }

  /** The text with every UTF-16 unit of a character the code page lacks as "?". */
  static String ansiText(String text) {
    CharsetEncoder e = null;
    StringBuilder out = new StringBuilder(text.length());
    for (int i = 0; i < text.length(); ) {
      int cp = text.codePointAt(i);
      i += Character.charCount(cp);
      if (cp >= 0x80 && e == null) e = ansiCharset().newEncoder();
      if (cp < 0x80 || e.canEncode(new String(Character.toChars(cp)))) out.appendCodePoint(cp);
      else out.append(cp > 0xFFFF ? "??" : "?");
    }
    return out.toString();
  }

  /** The longest start of the text that takes at most max bytes of the code page. */
  static String cut(String text, int max) {
    Charset cs = ansiCharset();
    int bytes = 0, end = 0;
    while (end < text.length()) {
      int cp = text.codePointAt(end);
      int len = cp < 0x80 ? 1 : new String(Character.toChars(cp)).getBytes(cs).length;
      if (bytes + len > max) break;
      bytes += len;
      end += Character.charCount(cp);
    }
    return text.substring(0, end);
  }

  /**
   * A backup text as the device book holds it: line breaks as blanks, cut at the
   * list field's width; the list's "/ *" before a separator is read back as "/*".
   */
  static String listText(String value, int width) {
    String t = ansiText(value);
    StringBuilder clean = new StringBuilder(t.length() + 4);
    for (int i = 0; i < t.length(); ++i) {
      char c = t.charAt(i);
      if (c == '\r' || c == '\n') c = ' ';
      clean.append(c);
      int n = clean.length();
      if (c == '*' && n >= 2 && clean.charAt(n - 2) == '/'
          && (i + 1 == t.length() || t.charAt(i + 1) == '/'))
        clean.insert(n - 1, ' ');
    }
    String out = cut(clean.toString(), width);
    if (out.endsWith("/*")) out = out.substring(0, out.length() - 1);
    for (int at = out.indexOf("/ */"); at >= 0; at = out.indexOf("/ */"))
      out = out.substring(0, at) + "/*/" + out.substring(at + 4);
    return out;
  }

  static String text(List<String> row, int i, int width) { return listText(col(row, i), width); }

  /** Not empty and only blanks: spaces and the code page's ideographic space. */
  static boolean blank(String text) {
    if (text.isEmpty()) return false;
    String also = codePage() == 932
        ? new String(new byte[] {(byte) 0x81, (byte) 0xC0}, ansiCharset()) : "\u3000";
    for (int i = 0; i < text.length(); ++i) {
      char c = text.charAt(i);
      if (c != ' ' && c != '\u3000' && also.indexOf(c) < 0) return false;
    }
    return true;
  }

  static String displayName(String first, String last) {
    if (first.isEmpty()) return last;
    if (last.isEmpty()) return first;
    return codePage() == 932 ? last + " " + first : first + " " + last;
  }

  static String optionByte(List<String> row, int i) {
    return Integer.toString(number(col(row, i)) & 0xFF);
  }

  static String flag(boolean on) { return on ? "1" : "0"; }

  /** A contact row of the export, before its key; null when the import skips it. */
  static String[] contactRow(List<String> r) {
    String first = text(r, 3, 32), last = text(r, 2, 32);
    if ((first.isEmpty() && last.isEmpty()) || blank(first) || blank(last)) return null;
    String oneTouch = "";
    if (has(r, 33)) {
      String id = Integer.toString(number(col(r, 33)));
      if (id.length() <= 5) oneTouch = id;
    }
    String sub = text(r, 6, 20), sid = text(r, 7, 20);
    int resolution = number(col(r, 20)), compression = number(col(r, 21));
    int width = number(col(r, 22));
    String[] f = new String[34];
    f[0] = "";
    f[2] = "";
    f[3] = first;
    f[4] = last;
    f[5] = "";
    f[6] = displayName(first, last);
    f[7] = text(r, 25, 64);
    f[8] = text(r, 26, 64);
    f[9] = text(r, 4, 128);
    f[10] = text(r, 5, 128);
    f[11] = text(r, 18, 192);
    f[12] = text(r, 1, 64);
    f[13] = oneTouch;
    f[14] = text(r, 27, 256);
    f[15] = optionByte(r, 16);
    f[16] = flag(number(col(r, 12)) == 2);
    f[17] = optionByte(r, 23);
    f[18] = optionByte(r, 19);
    f[19] = flag(number(col(r, 13)) == 2);
    f[20] = optionByte(r, 15);
    f[21] = flag(number(col(r, 10)) == 1);
    f[22] = optionByte(r, 14);
    f[23] = optionByte(r, 17);
    f[24] = flag(!has(r, 11) || number(col(r, 11)) == 0);
    f[25] = "0";  // the export writes UseDeviceSettings as 0
    f[26] = flag(!sub.isEmpty() || !sid.isEmpty());
    f[27] = Integer.toString(compression >= 1 && compression <= 4 ? compression - 1 : 0);
    f[28] = width == 40 ? "0" : width == 140 ? "1" : width == 30 ? "2" : "0";
    f[29] = Integer.toString(resolution >= 1 && resolution <= 3 ? resolution - 1 : 0);
    f[30] = text(r, 9, 20);
    f[31] = sid;
    f[32] = text(r, 8, 20);
    f[33] = sub;
    return f;
  }

  static final class Group {
    final String name, reading;
    final int key;
    final List<Integer> members = new ArrayList<>();

    Group(String name, String reading, int key) {
      this.name = name;
      this.reading = reading;
      this.key = key;
    }
  }

  static List<List<String>> csvOfBackup(Backup b) {
    List<List<String>> contactRows = b.tables.get(0);
    List<List<String>> groupRows = b.tables.get(1), memberRows = b.tables.get(2);

    // Group lines: one per membership row, with the last group row of its number.
    List<Group> groups = new ArrayList<>();
    Map<Integer, Group> groupOfNumber = new HashMap<>();
    Map<Integer, List<Integer>> keysOfMember = new HashMap<>();
    Set<Integer> dropped = new HashSet<>();
    if (!contactRows.isEmpty() && !groupRows.isEmpty() && !memberRows.isEmpty()) {
      Map<Integer, List<String>> rowOfNumber = new HashMap<>();
      for (List<String> g : groupRows) rowOfNumber.put(number(col(g, 4)), g);
      for (List<String> m : memberRows) {
        int number = number(col(m, 0)), member = number(col(m, 1));
        List<String> g = rowOfNumber.get(number);
        if (g == null || col(g, 1).isEmpty() || dropped.contains(number)) continue;
        Group group = groupOfNumber.get(number);
        if (group == null) {
          if (groups.size() == MAX_GROUPS) {  // beyond the book's groups
            dropped.add(number);
            continue;
          }
          group = new Group(text(g, 1, 64), text(g, 2, 64), groups.size() + 1);
          groups.add(group);
          groupOfNumber.put(number, group);
        }
        List<Integer> keys = keysOfMember.computeIfAbsent(member, k -> new ArrayList<>());
        if (!keys.contains(group.key)) keys.add(group.key);
      }
    }

    // Contacts in slot order, each in its groups; a full book or group ends the import.
    List<List<String>> out = new ArrayList<>();
    out.add(List.of(HEADER));
    int stored = 0;
    contacts:
    for (List<String> r : contactRows) {
      String[] f = contactRow(r);
      if (f == null) continue;
      if (stored == BOOK_SLOTS) break;
      f[1] = Integer.toString(++stored);
      out.add(List.of(f));
      for (int key : keysOfMember.getOrDefault(number(col(r, 33)), List.of())) {
        List<Integer> members = groups.get(key - 1).members;
        if (members.size() == MAX_MEMBERS) break contacts;
        members.add(stored);
      }
    }
    for (Group g : groups) {
      if (g.members.isEmpty()) {
        List<String> row = new ArrayList<>(List.of(g.name, Integer.toString(g.key), "0", g.reading));
        while (row.size() < 34) row.add("");
        out.add(row);
      }
      for (int member : g.members)
        out.add(List.of(g.name, Integer.toString(g.key), Integer.toString(member), g.reading));
    }
    return out;
  }

  // --------------------------------------------------------------------- CSV

  static int codePage() {
    int cp = 0;
    String v = System.getenv("LISTARA_CODEPAGE");
    if (v != null && v.matches("[0-9]{1,5}")) cp = Integer.parseInt(v);
    return cp <= 0 || cp >= 0x10000 ? codePageOfLocale() : cp;
  }

  private static Charset charset;

  static Charset ansiCharset() {
    if (charset == null) charset = charsetOf(codePage());
    return charset;
  }

  static Charset charsetOf(int cp) {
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
