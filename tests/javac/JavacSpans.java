// The Java compiler's own tokenizer as a reference lexer: for each source file, the spans
// of every literal, keyword, primitive type name and comment as javac sees them, in the
// format the -modern lexer's span tool prints, so the two can be compared line by line.
//
// Run (JDK 17; the tokenizer is internal to jdk.compiler):
//   java --add-exports jdk.compiler/com.sun.tools.javac.parser=ALL-UNNAMED \
//        --add-exports jdk.compiler/com.sun.tools.javac.util=ALL-UNNAMED \
//        tests/javac/JavacSpans.java [--files-from LIST] FILE...
//
// Output, per file in the order given:
//   file PATH
//   KIND START END        KIND: keyword type string comment number identifier; byte
//                         offsets, END exclusive
//   error START END       javac reported a lexical error for these bytes (see below)
//
// How javac's view is mapped:
// - Files are read as UTF-8; javac's positions are char indexes into the decoded text and
//   are turned back into byte offsets. A byte that is not well-formed UTF-8 decodes to one
//   U+FFFD, so offsets stay exact on any input.
// - string: STRINGLITERAL (text blocks included) and CHARLITERAL. number: INT, LONG, FLOAT
//   and DOUBLE literals. type: the eight primitive types and void. keyword: every other
//   token kind that javac's table names with a word (reserved keywords, true, false, null,
//   _). identifier: IDENTIFIER, contextual words such as var, record or sealed included.
// - comment: javac drops comments, but its tokenizer reports each one it skips, and each
//   run of white space, to hooks this tool overrides. A comment span is what it reports,
//   and a line comment that ends the input with no line terminator, which javac skips
//   without a report, is found by the hook of its skipping. Anything else between two
//   tokens that javac skipped without a report (nothing is known) is written as a comment
//   span for each non-blank run, named on standard error, and makes the status 1.
// - error: where javac's tokenizer reports a lexical error (ill-formed literal or comment,
//   illegal character, an end-of-input character before the end), its token is written as
//   error and nothing of it is classified; each of javac's error messages is written as an
//   empty error span at the start of the token or comment it falls in (or ends). The
//   language rules of the -modern mode go on where javac gives up, so bytes from an error
//   on are not comparable.
import com.sun.tools.javac.parser.JavaTokenizer;
import com.sun.tools.javac.parser.ScannerFactory;
import com.sun.tools.javac.parser.Tokens.Comment;
import com.sun.tools.javac.parser.Tokens.Comment.CommentStyle;
import com.sun.tools.javac.parser.Tokens.Token;
import com.sun.tools.javac.parser.Tokens.TokenKind;
import com.sun.tools.javac.util.Context;
import com.sun.tools.javac.util.JCDiagnostic;
import com.sun.tools.javac.util.Log;

import java.io.BufferedOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.List;
import javax.tools.JavaFileObject;
import javax.tools.SimpleJavaFileObject;

public final class JavacSpans {
    private static final EnumSet<TokenKind> TYPES = EnumSet.of(
            TokenKind.BOOLEAN, TokenKind.BYTE, TokenKind.CHAR, TokenKind.SHORT, TokenKind.INT,
            TokenKind.LONG, TokenKind.FLOAT, TokenKind.DOUBLE, TokenKind.VOID);
    private static final EnumSet<TokenKind> NUMBERS = EnumSet.of(
            TokenKind.INTLITERAL, TokenKind.LONGLITERAL, TokenKind.FLOATLITERAL,
            TokenKind.DOUBLELITERAL);
    private static final EnumSet<TokenKind> STRINGS = EnumSet.of(
            TokenKind.STRINGLITERAL, TokenKind.CHARLITERAL);

    /** The kind name written for a token, or null for plain text. */
    static String kindOf(TokenKind kind) {
        if (kind == TokenKind.ERROR) return "error";
        if (kind == TokenKind.IDENTIFIER) return "identifier";
        if (TYPES.contains(kind)) return "type";
        if (NUMBERS.contains(kind)) return "number";
        if (STRINGS.contains(kind)) return "string";
        String word = kind.name;
        if (word != null && (Character.isLetter(word.charAt(0)) || word.equals("_"))) return "keyword";
        return null;
    }

    /** Growable list of [start, end) pairs in char positions. */
    static final class Ranges {
        int[] data = new int[64];
        int size;

        void add(int start, int end) {
            if (size + 2 > data.length) data = Arrays.copyOf(data, data.length * 2);
            data[size++] = start;
            data[size++] = end;
        }

        int count() { return size / 2; }
        int start(int i) { return data[2 * i]; }
        int end(int i) { return data[2 * i + 1]; }
    }

    /** javac's tokenizer, telling what it skips between tokens. */
    static final class RecordingTokenizer extends JavaTokenizer {
        final Ranges skipped = new Ranges();   // white space and comments, in order
        final Ranges comments = new Ranges();
        boolean lineCommentAtEnd;  // a line comment ran to the end: javac reports none such

        RecordingTokenizer(ScannerFactory factory, char[] text, int length) {
            super(factory, text, length);
        }

        @Override
        protected Comment processComment(int pos, int endPos, CommentStyle style) {
            skipped.add(pos, endPos);
            comments.add(pos, endPos);
            return super.processComment(pos, endPos, style);
        }

        @Override
        protected void skipToEOLN() {
            super.skipToEOLN();
            if (!isAvailable()) lineCommentAtEnd = true;
        }

        @Override
        protected void processWhiteSpace(int pos, int endPos) {
            skipped.add(pos, endPos);
        }

        @Override
        protected void processLineTerminator(int pos, int endPos) {
            skipped.add(pos, endPos);
        }
    }

    /** UTF-8 text and, for each char index (and the end), the byte offset it starts at. */
    static final class Decoded {
        char[] chars;
        int length;
        int[] byteAt;
    }

    static Decoded decode(byte[] b) {
        Decoded d = new Decoded();
        d.chars = new char[b.length + 1];
        d.byteAt = new int[b.length + 1];
        int n = 0;
        int i = 0;
        while (i < b.length) {
            int c = b[i] & 0xff;
            int need;
            int cp;
            int min;
            if (c < 0x80) { need = 0; cp = c; min = 0; }
            else if (c >= 0xc2 && c <= 0xdf) { need = 1; cp = c & 0x1f; min = 0x80; }
            else if (c >= 0xe0 && c <= 0xef) { need = 2; cp = c & 0x0f; min = 0x800; }
            else if (c >= 0xf0 && c <= 0xf4) { need = 3; cp = c & 0x07; min = 0x10000; }
            else { need = -1; cp = 0; min = 0; }
            int len = 1;
            if (need > 0) {
                if (i + need >= b.length) {
                    need = -1;
                } else {
                    for (int k = 1; k <= need; k++) {
                        int cc = b[i + k] & 0xff;
                        if ((cc & 0xc0) != 0x80) { need = -1; break; }
                        cp = (cp << 6) | (cc & 0x3f);
                    }
                    if (need > 0 && (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) need = -1;
                    if (need > 0) len = need + 1;
                }
            }
            if (need < 0) cp = 0xfffd;
            if (cp >= 0x10000) {
                d.byteAt[n] = i;
                d.chars[n++] = Character.highSurrogate(cp);
                d.byteAt[n] = i;   // never a token boundary: javac reads the pair as one
                d.chars[n++] = Character.lowSurrogate(cp);
            } else {
                d.byteAt[n] = i;
                d.chars[n++] = (char) cp;
            }
            i += len;
        }
        d.byteAt[n] = b.length;
        d.length = n;
        return d;
    }

    static boolean isBlank(char c) {
        return c == ' ' || c == '\t' || c == '\f' || c == '\n' || c == '\r';
    }

    /** The spans of one file, in order. */
    static void spans(ScannerFactory factory, byte[] bytes, StringBuilder out, LexicalErrors errors) {
        Decoded d = decode(bytes);
        RecordingTokenizer tokenizer = new RecordingTokenizer(factory, d.chars, d.length);
        int[] at = d.byteAt;
        // Everything javac went over, in order and in char positions: tokens, white space,
        // comments, and what it skipped without a report.
        Ranges units = new Ranges();
        Ranges unreported = new Ranges();
        int cutoff = d.length;  // javac's first lexical error
        int done = 0;           // the end of the last token
        int skippedSeen = 0;    // reports of white space and comments already taken in
        int commentsSeen = 0;
        for (;;) {
            Token token = tokenizer.readToken();
            int tokenStart = token.kind == TokenKind.EOF ? d.length : token.pos;
            int gapPos = done;
            for (; skippedSeen < tokenizer.skipped.count(); skippedSeen++) {
                int s = tokenizer.skipped.start(skippedSeen);
                int e = tokenizer.skipped.end(skippedSeen);
                if (s >= tokenStart) continue;  // a line end inside a text block
                leftover(d, gapPos, s, units, unreported, out);
                units.add(s, e);
                if (commentsSeen < tokenizer.comments.count()
                        && tokenizer.comments.start(commentsSeen) == s) {
                    line(out, "comment", at[s], at[e]);
                    commentsSeen++;
                }
                gapPos = e;
            }
            if (token.kind == TokenKind.EOF && token.pos < d.length) {
                // An end-of-input character stopped javac before the end of the file.
                leftover(d, gapPos, token.pos, units, unreported, out);
                units.add(token.pos, d.length);
                line(out, "error", at[token.pos], bytes.length);
                cutoff = Math.min(cutoff, token.pos);
                break;
            }
            if (token.kind == TokenKind.EOF && tokenizer.lineCommentAtEnd) {
                // It begins where javac's last report (or token) ends.
                units.add(gapPos, d.length);
                line(out, "comment", at[gapPos], bytes.length);
                break;
            }
            leftover(d, gapPos, tokenStart, units, unreported, out);
            if (token.kind == TokenKind.EOF) break;
            units.add(token.pos, token.endPos);
            String kind = kindOf(token.kind);
            if (kind != null) line(out, kind, at[token.pos], at[token.endPos]);
            if (token.kind == TokenKind.ERROR) cutoff = Math.min(cutoff, token.pos);
            done = token.endPos;
        }
        // javac places some diagnostics at the end of what is wrong (a broken Unicode
        // escape); the comparison must stop before whatever ends there.
        for (int i = 0; i < errors.positions.size; i++) {
            int p = Math.max(0, Math.min(errors.positions.data[i], d.length));
            int lo = 0;
            int hi = units.count();
            while (lo < hi) {  // the first unit that ends at p or later
                int mid = (lo + hi) >>> 1;
                if (units.end(mid) < p) lo = mid + 1; else hi = mid;
            }
            if (lo < units.count() && units.start(lo) < p) p = units.start(lo);
            line(out, "error", at[p], at[p]);
            cutoff = Math.min(cutoff, p);
        }
        // Past an error javac skips what it cannot read; before it, nothing is known to be
        // skipped without a report.
        for (int i = 0; i < unreported.count() && unreported.end(i) <= cutoff; i++) {
            System.err.println("JavacSpans: " + currentFile + ": bytes " + at[unreported.start(i)] + " to "
                    + at[unreported.end(i)] + " skipped by javac's tokenizer without a report");
            unexplained++;
        }
    }

    /** Chars [from, to) that javac skipped without a report: each non-blank run is a comment. */
    static void leftover(Decoded d, int from, int to, Ranges units, Ranges unreported, StringBuilder out) {
        int i = from;
        while (i < to) {
            while (i < to && isBlank(d.chars[i])) i++;
            int start = i;
            while (i < to && !isBlank(d.chars[i])) i++;
            if (i > start) {
                units.add(start, i);
                unreported.add(start, i);
                line(out, "comment", d.byteAt[start], d.byteAt[i]);
            }
        }
    }

    static String currentFile;
    static int unexplained;

    static void line(StringBuilder out, String kind, int start, int end) {
        out.append(kind).append(' ').append(start).append(' ').append(end).append('\n');
    }

    /** Where javac reported a lexical error, in char positions. */
    static final class LexicalErrors extends Log.DiagnosticHandler {
        final Ranges positions = new Ranges();

        LexicalErrors(Log log) {
            install(log);
        }

        @Override
        public void report(JCDiagnostic diagnostic) {
            if (diagnostic.getKind() == javax.tools.Diagnostic.Kind.ERROR) {
                if (positions.size + 1 > positions.data.length) {
                    positions.data = Arrays.copyOf(positions.data, positions.data.length * 2);
                }
                positions.data[positions.size++] = (int) diagnostic.getPosition();
            }
        }
    }

    static final class SourceName extends SimpleJavaFileObject {
        SourceName(String file) {
            super(Path.of(file).toAbsolutePath().toUri(), JavaFileObject.Kind.SOURCE);
        }
    }

    public static void main(String[] args) throws IOException {
        List<String> files = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--files-from") && i + 1 < args.length) {
                for (String name : Files.readAllLines(Path.of(args[++i]), StandardCharsets.UTF_8)) {
                    if (!name.isEmpty()) files.add(name);
                }
            } else if (args[i].startsWith("-")) {
                System.err.println("JavacSpans: unknown option " + args[i]);
                System.exit(2);
            } else {
                files.add(args[i]);
            }
        }
        Context context = new Context();
        ScannerFactory factory = ScannerFactory.instance(context);
        Log log = Log.instance(context);
        LexicalErrors errors = new LexicalErrors(log);

        OutputStream raw = new BufferedOutputStream(System.out, 1 << 16);
        PrintStream out = new PrintStream(raw, false, StandardCharsets.UTF_8);
        StringBuilder sb = new StringBuilder(1 << 16);
        int failed = 0;
        for (String file : files) {
            byte[] bytes;
            try {
                bytes = Files.readAllBytes(Path.of(file));
            } catch (IOException e) {
                System.err.println("JavacSpans: cannot read " + file + ": " + e.getMessage());
                failed++;
                continue;
            }
            currentFile = file;
            // A diagnostic with a position needs a source to point into.
            log.useSource(new SourceName(file));
            sb.setLength(0);
            sb.append("file ").append(file).append('\n');
            errors.positions.size = 0;
            spans(factory, bytes, sb, errors);
            out.append(sb);
        }
        out.flush();
        if (out.checkError()) {
            System.err.println("JavacSpans: write error on standard output");
            System.exit(1);
        }
        System.exit(failed == 0 && unexplained == 0 ? 0 : 1);
    }
}
