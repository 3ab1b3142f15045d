"""A generated tree of scoping cases for the cross-reference check.

One package per case. In each, the name N is declared in a few of the places Java knows
(a local variable, a local class, a type parameter of the method or of the class, a field,
a member class, a member class or a field inherited from a superclass, a constant of an
interface it implements, a member type inherited from the JDK, a single-type import, a
single static import of a member class or of a field, a type of the package, an on-demand
import, a static on-demand import), chosen at random, and used in a class U (in its
method, or in a lambda whose parameter is N, an anonymous subclass, a member class) where
a type is expected (`N t`, `N.class`) and in an expression (`N.comparingByKey()`). Which declaration each use denotes is left to javac: cases that do not compile
(an ambiguity, a type variable used in an expression) are dropped, the others are kept.
Deterministic for a given seed.
"""
import os
import random
import re
import shutil
import subprocess

# Where N may be declared, as seen from the use in U.m().
PLACES = ["local", "localClass", "methodTypeParameter", "field", "memberClass", "classTypeParameter",
          "inheritedClass", "inheritedField", "singleImport", "staticImportClass", "staticImportField",
          "packageType", "onDemand", "staticOnDemand", "jdkInherited", "interfaceField", "lambda",
          "anonymous", "innerClass"]
# The uses are put in a lambda whose parameter is N, in an anonymous subclass of Base, or
# in a member class of U; with jdkInherited, Base extends HashMap and N is spelled Entry
# (Map.Entry, whose static comparingByKey() every N here has too).
STATIC = "public static int k; public static Object comparingByKey() { return null; }"
TYPE_N = "public class N { %s }\n" % STATIC


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def make_case(root, index, places, rng):
    pkg = "c%03d" % index
    base = os.path.join(root, pkg)
    files = {}
    imports = []
    files["V.java"] = "package %s;\npublic class V { %s }\n" % (pkg, STATIC)
    if "singleImport" in places:
        files["q/N.java"] = "package %s.q;\n%s" % (pkg, TYPE_N)
        imports.append("import %s.q.N;" % pkg)
    if "staticImportClass" in places or "staticImportField" in places or "staticOnDemand" in places:
        members = []
        if "staticImportClass" in places or ("staticOnDemand" in places and rng.random() < 0.5):
            members.append("    public static class N { %s }" % STATIC)
        if "staticImportField" in places or ("staticOnDemand" in places and rng.random() < 0.5):
            members.append("    public static V N = new V();")
        files["h/H.java"] = "package %s.h;\nimport %s.V;\npublic class H {\n%s\n}\n" % (pkg, pkg, "\n".join(members))
        if "staticImportClass" in places or "staticImportField" in places:
            imports.append("import static %s.h.H.N;" % pkg)
        if "staticOnDemand" in places:
            imports.append("import static %s.h.H.*;" % pkg)
    if "onDemand" in places:
        files["r/N.java"] = "package %s.r;\n%s" % (pkg, TYPE_N)
        imports.append("import %s.r.*;" % pkg)
    if "packageType" in places:
        files["N.java"] = "package %s;\n%s" % (pkg, TYPE_N)
    base_members = []
    if "inheritedClass" in places:
        base_members.append("    public static class N { %s }" % STATIC)
    if "inheritedField" in places:
        base_members.append("    protected V N = new V();")
    extends = " extends java.util.HashMap<Object, Object>" if "jdkInherited" in places else ""
    implements = " implements Constants" if "interfaceField" in places else ""
    files["Base.java"] = "package %s;\npublic class Base%s%s {\n%s\n}\n" % (pkg, extends, implements,
                                                                       "\n".join(base_members))
    if "interfaceField" in places:
        files["Constants.java"] = "package %s;\npublic interface Constants { V N = new V(); }\n" % pkg
    class_tp = "<N>" if "classTypeParameter" in places else ""
    method_tp = "<N> " if "methodTypeParameter" in places else ""
    members = []
    if "field" in places:
        members.append("    V N = new V();")
    if "memberClass" in places:
        members.append("    static class N { %s }" % STATIC)
    body = []
    if "localClass" in places:
        body.append("        class N { %s }" % STATIC)
    if "local" in places:
        body.append("        V N = new V();")
    uses = ["N t = null;", "Object e = N.comparingByKey();", "Object c = N.class;"]
    rng.shuffle(uses)
    indent = "        "
    if "lambda" in places:
        body.append(indent + "java.util.function.Consumer<V> f = N -> {")
        indent += "    "
    if "anonymous" in places:
        body.append(indent + "Object o = new Base() {")
        body.append(indent + "    void run() {")
        indent += "        "
    body += [indent + u for u in uses]
    if "anonymous" in places:
        indent = indent[:-8]
        body.append(indent + "    }")
        body.append(indent + "};")
    if "lambda" in places:
        indent = indent[:-4]
        body.append(indent + "};")
    method = "    %svoid m() {\n%s\n    }" % (method_tp, "\n".join(body))
    if "innerClass" in places:
        method = "    class Inner {\n" + "\n".join("    " + line for line in method.split("\n")) + "\n    }"
    files["U.java"] = ("package %s;\n%s\n\nclass U%s extends Base {\n%s\n%s\n}\n"
                       % (pkg, "\n".join(imports), class_tp, "\n".join(members), method))
    if "jdkInherited" in places:  # the name the JDK's HashMap brings
        for k in files:
            files[k] = re.sub(r"\bN\b", "Entry", files[k])
    for name, text in files.items():
        write(os.path.join(base, name.replace("N.java", "Entry.java") if "jdkInherited" in places else name), text)


def compile_errors(root, javac):
    files = []
    for d, _, names in os.walk(root):
        files += [os.path.join(d, n) for n in names if n.endswith(".java")]
    out = os.path.join(root, "..", "classes")
    shutil.rmtree(out, ignore_errors=True)
    run = subprocess.run([javac, "-d", out, "-Xmaxerrs", "100000", "-nowarn", "-proc:none"] + sorted(files),
                         capture_output=True, text=True)
    shutil.rmtree(out, ignore_errors=True)
    failing = set()
    for line in run.stderr.splitlines():
        m = re.match(re.escape(root) + r"/(c\d+)/", line)
        if m:
            failing.add(m.group(1))
    return run.returncode, failing


def make_tree(root, count=300, seed=1, javac="javac"):
    """Writes the cases into root; returns how many compile and are kept."""
    rng = random.Random(seed)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    for index in range(count):
        places = rng.sample(PLACES, rng.randint(1, 4))
        make_case(root, index, places, rng)
    for _ in range(5):
        status, failing = compile_errors(root, javac)
        if status == 0:
            break
        for pkg in failing:
            shutil.rmtree(os.path.join(root, pkg))
    return len(os.listdir(root))
