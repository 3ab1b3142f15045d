// Every use of a type declared in a source tree, as the Java compiler resolves it: the
// tree is compiled (JavacTask.analyze(), it must compile without error) and every
// identifier and member select whose element is a class, interface, enum, record or
// annotation type declared in the tree is written, one line each:
//   USEFILE \t OFFSET \t LENGTH \t DECLFILE \t DECLLINE \t NAME
// Offsets and lengths are bytes of the UTF-8 file; DECLLINE is the line of the declared
// name. Only positions where the source text spells the name are kept (javac places the
// implicit `new E()` of an enum constant at the constant, the type of a `var` at the
// variable).
//   java --add-exports jdk.compiler/com.sun.tools.javac.tree=ALL-UNNAMED \
//        tests/xref/XrefCheck.java ROOT OUT [javac options...]
import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.IdentifierTree;
import com.sun.source.tree.LineMap;
import com.sun.source.tree.MemberSelectTree;
import com.sun.source.tree.Tree;
import com.sun.source.util.JavacTask;
import com.sun.source.util.SourcePositions;
import com.sun.source.util.TreePath;
import com.sun.source.util.TreePathScanner;
import com.sun.source.util.Trees;
import com.sun.tools.javac.tree.JCTree;
import java.io.File;
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import javax.lang.model.element.Element;
import javax.lang.model.element.TypeElement;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

public class XrefCheck {
    static Path root;
    static Trees trees;
    static PrintWriter out;
    static int uses = 0;

    // The name an identifier's text spells: Unicode escapes decoded, ignorable characters dropped.
    static String decode(String s) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            if (c == '\\' && i + 1 < s.length() && s.charAt(i + 1) == 'u') {
                int j = i + 1;
                while (j < s.length() && s.charAt(j) == 'u') ++j;
                if (j + 4 <= s.length()) {
                    c = (char) Integer.parseInt(s.substring(j, j + 4), 16);
                    i = j + 3;
                }
            }
            if (!Character.isIdentifierIgnorable(c)) b.append(c);
        }
        return b.toString();
    }

    static boolean namePart(char c) { return Character.isJavaIdentifierPart(c) || c == '\\'; }

    static class Unit {
        CompilationUnitTree tree;
        String text;
        int[] bytes;  // byte offset of each char index
        String file;

        Unit(CompilationUnitTree tree) throws IOException {
            this.tree = tree;
            text = tree.getSourceFile().getCharContent(true).toString();
            bytes = new int[text.length() + 1];
            int b = 0;
            for (int i = 0; i < text.length(); ++i) {
                bytes[i] = b;
                char c = text.charAt(i);
                if (c < 0x80) b += 1;
                else if (c < 0x800) b += 2;
                else if (Character.isHighSurrogate(c)) b += 2;  // with its low half: 4
                else if (Character.isLowSurrogate(c)) b += 2;
                else b += 3;
            }
            bytes[text.length()] = b;
            file = root.relativize(Paths.get(tree.getSourceFile().toUri()).toAbsolutePath().normalize()).toString()
                    .replace(File.separatorChar, '/');
        }
    }

    // The line of a class's declared name: after its keyword, white space and comments.
    static long declaredLine(TreePath decl) {
        CompilationUnitTree cu = decl.getCompilationUnit();
        String text;
        try {
            text = cu.getSourceFile().getCharContent(true).toString();
        } catch (IOException e) {
            throw new RuntimeException(e);
        }
        int i = ((JCTree) decl.getLeaf()).pos;
        if (i < text.length() && text.charAt(i) == '@') ++i;
        while (i < text.length() && Character.isWhitespace(text.charAt(i))) ++i;
        while (i < text.length() && namePart(text.charAt(i))) ++i;  // the keyword
        while (i < text.length()) {
            if (Character.isWhitespace(text.charAt(i))) ++i;
            else if (text.startsWith("//", i)) {
                while (i < text.length() && text.charAt(i) != '\n' && text.charAt(i) != '\r') ++i;
            } else if (text.startsWith("/*", i)) {
                int e = text.indexOf("*/", i + 2);
                i = e < 0 ? text.length() : e + 2;
            } else break;
        }
        LineMap lines = cu.getLineMap();
        return lines.getLineNumber(i);
    }

    static void use(TreePath path, Unit unit, int start, int end, String name) {
        if (start < 0 || end <= start || end > unit.text.length()) return;
        Element e = trees.getElement(path);
        if (!(e instanceof TypeElement) || e.getSimpleName().length() == 0) return;
        TreePath decl = trees.getPath(e);
        if (decl == null || !(decl.getLeaf() instanceof ClassTree)) return;
        if (!decode(unit.text.substring(start, end)).equals(name)) return;
        String declFile = root.relativize(Paths.get(decl.getCompilationUnit().getSourceFile().toUri())
                                                  .toAbsolutePath().normalize()).toString()
                .replace(File.separatorChar, '/');
        out.println(unit.file + "\t" + unit.bytes[start] + "\t" + (unit.bytes[end] - unit.bytes[start]) + "\t" + declFile
                + "\t" + declaredLine(decl) + "\t" + name);
        ++uses;
    }

    public static void main(String[] args) throws Exception {
        root = Paths.get(args[0]).toAbsolutePath().normalize();
        out = new PrintWriter(Files.newBufferedWriter(Paths.get(args[1]), StandardCharsets.UTF_8));
        List<String> options = new ArrayList<>(List.of("-encoding", "UTF-8", "-proc:none", "-Xlint:none", "-nowarn"));
        boolean skipModuleInfo = false;
        for (int i = 2; i < args.length; ++i) {
            if (args[i].equals("--skip-module-info")) skipModuleInfo = true;
            else options.add(args[i]);
        }
        final boolean skip = skipModuleInfo;
        List<File> files;
        try (Stream<Path> walk = Files.walk(root)) {
            files = walk.filter(p -> p.toString().endsWith(".java"))
                        .filter(p -> !(skip && p.getFileName().toString().equals("module-info.java")))
                        .sorted().map(Path::toFile).collect(Collectors.toList());
        }
        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
        StandardJavaFileManager fm = compiler.getStandardFileManager(diagnostics, null, StandardCharsets.UTF_8);
        JavacTask task = (JavacTask) compiler.getTask(null, fm, diagnostics, options, null,
                                                      fm.getJavaFileObjectsFromFiles(files));
        List<CompilationUnitTree> units = new ArrayList<>();
        for (CompilationUnitTree u : task.parse()) units.add(u);
        task.analyze();
        boolean failed = false;
        for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics())
            if (d.getKind() == Diagnostic.Kind.ERROR) {
                System.err.println(d);
                failed = true;
            }
        if (failed) {
            System.err.println("XrefCheck: the tree does not compile");
            System.exit(1);
        }
        trees = Trees.instance(task);
        SourcePositions positions = trees.getSourcePositions();
        for (CompilationUnitTree cu : units) {
            Unit unit = new Unit(cu);
            new TreePathScanner<Void, Void>() {
                @Override
                public Void visitIdentifier(IdentifierTree node, Void v) {
                    int start = (int) positions.getStartPosition(cu, node);
                    int end = (int) positions.getEndPosition(cu, node);
                    use(getCurrentPath(), unit, start, end, node.getName().toString());
                    return super.visitIdentifier(node, v);
                }

                @Override
                public Void visitMemberSelect(MemberSelectTree node, Void v) {
                    int end = (int) positions.getEndPosition(cu, node);
                    if (end > 0 && end <= unit.text.length()) {
                        int start = end;
                        while (start > 0 && namePart(unit.text.charAt(start - 1))) --start;
                        use(getCurrentPath(), unit, start, end, node.getIdentifier().toString());
                    }
                    return super.visitMemberSelect(node, v);
                }
            }.scan(cu, null);
        }
        out.close();
        System.err.println("XrefCheck: " + units.size() + " files, " + uses + " uses of the tree's types");
    }
}
