// Resolving the names of a file against the tree, in the order the Java compiler does
// (JLS 6.4, 6.5; javac's Resolve.findType). For a simple name that may denote a type:
//
//   1. the scopes open at the name, innermost first; at each:
//      a block: the local classes declared in it before the name, then the type
//               parameters of its generic method or constructor;
//      a type:  the member types it declares, then its type parameters, then the member
//               types it inherits from its supertypes, declared in the tree or in the JDK
//               (a table made from the installed JDK); a private one is not inherited, a
//               package-private one is passed over outside its package; a supertype
//               from another library is taken to bring none;
//   2. single-type imports, and single static imports of a static member type;
//   3. the file's own top-level types, then the other types of its package;
//   4. on-demand imports, static on-demand imports and java.lang, all at one level: a
//      name found in two of them is ambiguous.
//   Not found: a package name.
// In an expression a variable of the name wins over all of these: a local variable,
// parameter, lambda or pattern variable of an open block, a field of an enclosing type
// (also an inherited one), a statically imported field. After a type, the next name of
// a qualified name is its member type, or in an expression its field if it has one.
//
// Never a wrong link: whatever cannot be decided (two candidates, a supertype whose
// fields are unknown, a member of another library) ends the chain without a link.
// tests/tree/resolve_test.cpp holds the cases, one row per rule.
#include "tree/resolve.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// "release\n" then one row per type: "package\tName\tmember types\tfields\n".
const char kJdkMemberTypes[] =
#include "tree/jdk_member_types.inc"
    ;

struct JdkType {
    std::vector<std::string_view> memberTypes;  // "package:Outer.Member", sorted by the simple name
    std::vector<std::string_view> fields;       // sorted
};

std::string_view simpleOf(std::string_view member) {
    std::size_t cut = member.find_last_of(".:");
    return cut == std::string_view::npos ? member : member.substr(cut + 1);
}

std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = s.find(' ', i);
        if (j == std::string_view::npos) j = s.size();
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool sortedHas(const std::vector<std::string_view>& v, std::string_view name) {
    return std::binary_search(v.begin(), v.end(), name);
}

struct JdkTable {
    int release = 0;
    std::vector<JdkType> types;
    std::unordered_map<std::string, int> byKey;  // "package\tName"

    JdkTable() {
        std::string_view all(kJdkMemberTypes, sizeof kJdkMemberTypes - 1);
        std::size_t at = 0;
        bool first = true;
        while (at < all.size()) {
            std::size_t end = all.find('\n', at);
            if (end == std::string_view::npos) end = all.size();
            std::string_view line = all.substr(at, end - at);
            at = end + 1;
            if (first) {
                release = std::atoi(std::string(line).c_str());
                first = false;
                continue;
            }
            std::string_view f[4];
            std::size_t from = 0;
            for (int k = 0; k < 4; ++k) {
                std::size_t tab = k < 3 ? line.find('\t', from) : std::string_view::npos;
                if (tab == std::string_view::npos) tab = line.size();
                f[k] = line.substr(std::min(from, line.size()), tab - std::min(from, line.size()));
                from = tab + 1;
            }
            byKey.emplace(std::string(f[0]) + '\t' + std::string(f[1]), static_cast<int>(types.size()));
            std::vector<std::string_view> members = splitWords(f[2]);
            std::stable_sort(members.begin(), members.end(),
                             [](std::string_view a, std::string_view b) { return simpleOf(a) < simpleOf(b); });
            types.push_back({std::move(members), splitWords(f[3])});
        }
    }

    /// The member type `name` of type j: its row, -1 when it has none (or two), -2 when
    /// its declaring type has no row of its own.
    int member(int j, const std::string& name) const {
        const auto& m = types[j].memberTypes;
        auto lo = std::lower_bound(m.begin(), m.end(), name,
                                   [](std::string_view a, const std::string& n) { return simpleOf(a) < n; });
        if (lo == m.end() || simpleOf(*lo) != name) return -1;
        if (lo + 1 != m.end() && simpleOf(lo[1]) == name) return -1;
        std::size_t colon = lo->find(':');
        auto it = byKey.find(std::string(lo->substr(0, colon)) + '\t' + std::string(lo->substr(colon + 1)));
        return it == byKey.end() ? -2 : it->second;
    }

    int find(const std::string& package, const std::string& name) const {
        auto it = byKey.find(package + '\t' + name);
        return it == byKey.end() ? -1 : it->second;
    }
};

const JdkTable& jdk() {
    static const JdkTable table;
    return table;
}

std::string lastSegment(const std::string& dotted) {
    std::size_t dot = dotted.rfind('.');
    return dot == std::string::npos ? dotted : dotted.substr(dot + 1);
}

std::string withoutLastSegment(const std::string& dotted) {
    std::size_t dot = dotted.rfind('.');
    return dot == std::string::npos ? std::string() : dotted.substr(0, dot);
}

std::vector<std::string> segments(const std::string& dotted) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (true) {
        std::size_t j = dotted.find('.', i);
        out.push_back(dotted.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return out;
}

bool contains(const std::vector<std::string>& v, const std::string& name) {
    return std::find(v.begin(), v.end(), name) != v.end();
}

}  // namespace

namespace resolution {

/// What a name was found to denote.
enum class RefKind : unsigned char {
    notFound,  // no type of that name: a package, or a type of another library
    tree,      // a row of the table (a type declared in the tree, not local)
    fileType,  // a type of the file being resolved (into FileSummary::types)
    jdk,       // a type of the JDK (id into the JDK table, -1 when it has no row of its own)
    external,  // a type, but of another library
    typeVariable,
    uncertain,  // more than one candidate, or not knowable from the evidence
};

struct Ref {
    RefKind kind = RefKind::notFound;
    int id = -1;
    bool operator==(const Ref& o) const { return kind == o.kind && id == o.id; }
    bool isType() const { return kind == RefKind::tree || kind == RefKind::fileType || kind == RefKind::jdk; }
};

enum class Maybe : unsigned char { no, yes, unknown };

}  // namespace resolution

using resolution::Maybe;
using resolution::Ref;
using resolution::RefKind;

struct TreeIndex::Impl {
    // Not a copy: the table of a large tree takes tens of MB. Its supertypes, fields and
    // file contexts are read only here, while the constructor resolves every row's
    // supertypes; its owner may drop them afterwards.
    const DeclarationTable& table;
    std::unordered_map<std::string, std::vector<int>> byKey;  // "package\tOuter.Inner" of rows not local
    std::vector<std::map<std::string, int>> members;          // per row: member types, simple name -> row
    std::vector<int> outerOf;                                 // per row: the enclosing row or -1
    // Per row, resolved on first use while the index is built; all are by its end.
    mutable std::vector<std::vector<Ref>> supers;
    mutable std::vector<char> rowState;              // 0 not yet, 1 in progress, 2 done
    mutable int resolving = 0;                       // rows whose supertypes are being resolved, one inside the other
    std::vector<std::vector<std::string>> fieldsOf;  // per row, sorted
    std::unordered_map<std::string, const FileContext*> contexts;
    std::unordered_map<std::string, int> localRows;  // "package\tname\tline" of local rows

    explicit Impl(const DeclarationTable& t) : table(t) {
        const auto& rows = table.rows;
        members.resize(rows.size());
        outerOf.assign(rows.size(), -1);
        fieldsOf.resize(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const Declaration& d = rows[r];
            if (d.local) {
                auto [it, fresh] = localRows.emplace(d.package + '\t' + d.name + '\t' + std::to_string(d.line),
                                                     static_cast<int>(r));
                if (!fresh) it->second = -1;  // two local classes of one name on one line: never linked
            } else byKey[d.package + '\t' + d.name].push_back(static_cast<int>(r));
            fieldsOf[r] = d.fields;
            std::sort(fieldsOf[r].begin(), fieldsOf[r].end());
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const Declaration& d = rows[r];
            if (d.local || d.name.find('.') == std::string::npos) continue;
            int outer = row(d.package, withoutLastSegment(d.name));
            if (outer < 0) continue;
            outerOf[r] = outer;
            std::string simple = lastSegment(d.name);
            auto [it, fresh] = members[outer].emplace(simple, static_cast<int>(r));
            if (!fresh) it->second = -1;  // two members of one name: never linked
        }
        for (const FileContext& c : table.files) contexts[c.file] = &c;
        supers.resize(rows.size());
        rowState.assign(rows.size(), 0);
        for (std::size_t r = 0; r < rows.size(); ++r) resolveSupers(static_cast<int>(r));
        // Every row is resolved: nothing reads the contexts again, and they may go.
        contexts.clear();
    }

    /// The one row of a type that is not local, -1 if none or several.
    int row(const std::string& package, const std::string& name) const {
        auto it = byKey.find(package + '\t' + name);
        return it == byKey.end() || it->second.size() != 1 ? -1 : it->second[0];
    }
    bool rowExists(const std::string& package, const std::string& name) const {
        return byKey.count(package + '\t' + name) != 0;
    }

    // --- types by qualified name, tree first, then the JDK ---------------------------

    Ref typeInPackage(const std::string& package, const std::string& name) const {
        auto it = byKey.find(package + '\t' + name);
        if (it != byKey.end())
            return it->second.size() == 1 ? Ref{RefKind::tree, it->second[0]} : Ref{RefKind::uncertain};
        int j = jdk().find(package, name);
        if (j >= 0) return {RefKind::jdk, j};
        return {};
    }

    // --- rows: supertypes resolved once, in the context of the declaring file ---------

    void resolveSupers(int r) const {
        if (rowState[r] != 0) return;  // done, or a cycle (the tree does not compile) seen as unknown
        if (resolving > 256) {         // a chain of supertypes too long to follow: their members are unknown
            supers[r] = {Ref{RefKind::uncertain}};
            rowState[r] = 2;
            return;
        }
        ++resolving;
        rowState[r] = 1;
        const Declaration& d = table.rows[r];
        std::vector<Ref> out;
        if (!d.local) {
            for (const std::string& written : d.supertypes) out.push_back(resolveWrittenInRow(written, r));
        } else {
            // A local class's supertypes are read again from its file's summary.
            out.push_back(Ref{RefKind::uncertain});
        }
        for (const Ref& implicit : implicitSupers(d.kind)) out.push_back(implicit);
        supers[r] = std::move(out);
        rowState[r] = 2;
        --resolving;
    }

    static std::vector<Ref> implicitSupers(TypeKind kind) {
        const char* name = nullptr;
        const char* package = "java.lang";
        switch (kind) {
            case TypeKind::enumType: name = "Enum"; break;
            case TypeKind::recordType: name = "Record"; break;
            case TypeKind::annotationType:
                name = "Annotation";
                package = "java.lang.annotation";
                break;
            default: return {};
        }
        return {Ref{RefKind::jdk, jdk().find(package, name)}};
    }

    // A supertype as written in the header of row r: resolved in the scopes around r
    // (the members of its enclosing types), then globally in r's file.
    Ref resolveWrittenInRow(const std::string& written, int r) const {
        const Declaration& d = table.rows[r];
        auto ctx = contexts.find(d.file);
        if (ctx == contexts.end()) return {RefKind::uncertain};
        std::vector<std::string> parts = segments(written);
        Ref cur{RefKind::notFound};
        bool found = false;
        for (int outer = outerOf[r]; outer >= 0 && !found; outer = outerOf[outer]) {
            Ref m = memberType(Ref{RefKind::tree, outer}, parts[0], nullptr, 0);
            if (m.kind != RefKind::notFound) {
                cur = m;
                found = true;
            }
        }
        if (!found) cur = globalType(parts[0], *ctx->second, nullptr, nullptr);
        return followParts(cur, parts, nullptr);
    }

    // --- members ------------------------------------------------------------------------

    struct FileState;  // what links() knows of the file being resolved

    std::string packageOf(const Ref& t, const FileState* f) const;
    Access accessOf(const Ref& t, const FileState* f) const;
    bool isStaticType(const Ref& t, const FileState* f) const;
    const std::vector<Ref>& supersOf(const Ref& t, const FileState* f) const;

    /// The member type `name` that t declares itself (notFound when only inherited).
    Ref declaredMember(const Ref& t, const std::string& name, const FileState* f) const;
    /// The member type `name` of t: its own, or the one it inherits.
    Ref memberType(const Ref& t, const std::string& name, const FileState* f, int depth) const;
    /// Whether t has (or inherits) a field `name`.
    Maybe hasField(const Ref& t, const std::string& name, const FileState* f, int depth) const;

    Ref globalType(const std::string& name, const FileContext& ctx, const FileState* f,
                   const FileSummary* summary) const;
    Ref qualified(const std::string& dotted, const FileState* f) const {
        return followParts(Ref{}, segments(dotted), f);
    }
    // The rest of a dotted name after what its first part named (`first`, or notFound:
    // then the first part begins a package name): package parts until a type, then its
    // member types.
    Ref followParts(Ref first, const std::vector<std::string>& parts, const FileState* f) const;
};

/// The file being resolved: its summary, the rows of its types, their supertypes.
struct TreeIndex::Impl::FileState {
    const Impl& index;
    const FileSummary& summary;
    FileContext context;
    std::vector<int> rowOf;  // per type of the summary, its row or -1
    mutable std::vector<std::vector<Ref>> supers;
    mutable std::vector<char> state;  // 0 not yet, 1 in progress, 2 done
    mutable int resolving = 0;        // types whose supertypes are being resolved, one inside the other
    std::vector<Link>* out = nullptr;
    std::vector<std::vector<int>> membersOf;  // per type, its member types
    std::vector<std::vector<int>> localsOf;   // per scope, the local classes declared in it
    std::unordered_map<std::string, std::vector<int>> topLevel;
};

std::string TreeIndex::Impl::packageOf(const Ref& t, const FileState* f) const {
    if (t.kind == RefKind::tree) return table.rows[t.id].package;
    if (t.kind == RefKind::fileType && f) return f->summary.package;
    return std::string();
}

Access TreeIndex::Impl::accessOf(const Ref& t, const FileState* f) const {
    if (t.kind == RefKind::tree) return table.rows[t.id].access;
    if (t.kind == RefKind::fileType && f) return f->summary.types[t.id].access;
    return Access::publicAccess;
}

bool TreeIndex::Impl::isStaticType(const Ref& t, const FileState* f) const {
    if (t.kind == RefKind::tree) return table.rows[t.id].isStatic;
    if (t.kind == RefKind::fileType && f) return f->summary.types[t.id].isStatic;
    return true;
}

Ref resolveChainIn(const TreeIndex::Impl::FileState& f, const NameChain& chain, bool emit);

namespace {
const std::vector<Ref> kUnknownSupers = {Ref{RefKind::uncertain}};
const std::vector<Ref> kNoSupers;
}  // namespace

Ref TreeIndex::Impl::declaredMember(const Ref& t, const std::string& name, const FileState* f) const {
    switch (t.kind) {
        case RefKind::tree: {
            auto it = members[t.id].find(name);
            if (it != members[t.id].end())
                return it->second < 0 ? Ref{RefKind::uncertain} : Ref{RefKind::tree, it->second};
            return {};
        }
        case RefKind::fileType: {
            if (!f) return {RefKind::uncertain};
            int found = -1, count = 0;
            for (int j : f->membersOf[t.id]) {
                if (f->summary.types[j].name == name) {
                    found = j;
                    ++count;
                }
            }
            if (count == 1) return {RefKind::fileType, found};
            if (count > 1) return {RefKind::uncertain};
            return {};
        }
        default: return {};
    }
}

Ref TreeIndex::Impl::memberType(const Ref& t, const std::string& name, const FileState* f, int depth) const {
    if (depth > 64) return {RefKind::uncertain};
    switch (t.kind) {
        case RefKind::tree:
        case RefKind::fileType: {
            Ref own = declaredMember(t, name, f);
            if (own.kind != RefKind::notFound) return own;
            break;
        }
        case RefKind::jdk: {
            if (t.id < 0) return {RefKind::uncertain};
            const auto& m = jdk().types[t.id].memberTypes;
            if (!std::any_of(m.begin(), m.end(), [&](std::string_view s) { return simpleOf(s) == name; })) return {};
            int j = jdk().member(t.id, name);
            return j >= 0 ? Ref{RefKind::jdk, j} : Ref{RefKind::uncertain};
        }
        case RefKind::notFound:
        case RefKind::external: return {};  // another library's type: taken to bring none
        default: return {RefKind::uncertain};
    }
    // Inherited: from each supertype, what it has and passes on.
    Ref best;
    for (const Ref& s : supersOf(t, f)) {
        if (s.kind == RefKind::external || s.kind == RefKind::notFound) continue;
        Ref m = memberType(s, name, f, depth + 1);
        if (m.kind == RefKind::notFound) continue;
        if (m.kind == RefKind::uncertain) return m;
        Access a = accessOf(m, f);
        if (a == Access::privateAccess) continue;  // not inherited
        if (a == Access::packageAccess) {
            // Out of the package that declares it, javac passes it over as inaccessible and
            // looks on; within it, it is inherited only along classes of that package.
            if (f && packageOf(m, f) != f->summary.package) continue;
            if (packageOf(m, f) != packageOf(t, f)) return {RefKind::uncertain};
        }
        if (best.kind != RefKind::notFound && !(best == m)) return {RefKind::uncertain};
        best = m;
    }
    return best;
}

Maybe TreeIndex::Impl::hasField(const Ref& t, const std::string& name, const FileState* f, int depth) const {
    if (depth > 64) return Maybe::unknown;
    switch (t.kind) {
        case RefKind::tree:
            if (std::binary_search(fieldsOf[t.id].begin(), fieldsOf[t.id].end(), name)) return Maybe::yes;
            break;
        case RefKind::fileType: {
            if (!f) return Maybe::unknown;
            const TypeDeclaration& d = f->summary.types[t.id];
            if (contains(d.fields, name) || contains(f->summary.scopes[d.body].variables, name)) return Maybe::yes;
            break;
        }
        case RefKind::jdk:
            if (t.id < 0) return Maybe::unknown;
            return sortedHas(jdk().types[t.id].fields, name) ? Maybe::yes : Maybe::no;
        default: return Maybe::unknown;  // another library's type may have any field
    }
    for (const Ref& s : supersOf(t, f)) {
        Maybe m = hasField(s, name, f, depth + 1);
        if (m != Maybe::no) return m;
    }
    return Maybe::no;
}

Ref TreeIndex::Impl::followParts(Ref cur, const std::vector<std::string>& parts, const FileState* f) const {
    std::string package = cur.kind == RefKind::notFound ? parts[0] : std::string();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (cur.kind == RefKind::notFound) {
            Ref t = typeInPackage(package, parts[i]);
            if (t.kind == RefKind::notFound) package += "." + parts[i];
            else cur = t;
        } else if (cur.isType()) {
            cur = memberType(cur, parts[i], f, 0);
            if (cur.kind == RefKind::notFound) return {RefKind::external};
        } else {
            return cur;
        }
    }
    return cur.kind == RefKind::notFound ? Ref{RefKind::external} : cur;
}

Ref TreeIndex::Impl::globalType(const std::string& name, const FileContext& ctx, const FileState* f,
                                const FileSummary* summary) const {
    // Single-type imports, and single static imports of a static member type.
    for (const Import& im : ctx.imports) {
        if (im.onDemand || lastSegment(im.name) != name) continue;
        if (!im.isStatic) return qualified(im.name, f);
        Ref owner = qualified(withoutLastSegment(im.name), f);
        if (!owner.isType()) return {RefKind::uncertain};  // a member type of another library, perhaps
        Ref m = memberType(owner, name, f, 0);
        if (m.kind == RefKind::notFound) continue;  // a static method or field of that name
        if (m.kind == RefKind::jdk) return m;
        if (!isStaticType(m, f)) return {RefKind::uncertain};
        return m;
    }
    // The file's own top-level types, then its package's.
    if (summary && f) {
        auto it = f->topLevel.find(name);
        if (it != f->topLevel.end())
            return it->second.size() == 1 ? Ref{RefKind::fileType, it->second[0]} : Ref{RefKind::uncertain};
    }
    Ref own = typeInPackage(ctx.package, name);
    if (own.kind != RefKind::notFound) return own;
    // On demand, all at one level.
    std::vector<Ref> found;
    auto add = [&](const Ref& r) {
        if (r.kind == RefKind::notFound) return;
        if (std::find(found.begin(), found.end(), r) == found.end()) found.push_back(r);
    };
    for (const Import& im : ctx.imports) {
        if (!im.onDemand) continue;
        if (!im.isStatic) {
            Ref t = typeInPackage(im.name, name);
            if (t.kind != RefKind::notFound) {
                add(t);
                continue;
            }
            // "import a.B.*;" brings B's member types.
            Ref owner = qualified(im.name, f);
            if (owner.isType()) add(memberType(owner, name, f, 0));
        } else {
            Ref owner = qualified(im.name, f);
            if (!owner.isType()) continue;  // another library's: if it had the name, javac would find two
            Ref m = memberType(owner, name, f, 0);
            if (m.kind != RefKind::notFound && m.kind != RefKind::jdk && !isStaticType(m, f)) m = {RefKind::uncertain};
            add(m);
        }
    }
    add(typeInPackage("java.lang", name));
    if (found.size() == 1) return found[0];
    if (found.size() > 1) return {RefKind::uncertain};
    return {};
}

const std::vector<Ref>& TreeIndex::Impl::supersOf(const Ref& t, const FileState* f) const {
    if (t.kind == RefKind::tree) {
        // A local row's supertypes are known only from its own file.
        if (table.rows[t.id].local) return kUnknownSupers;
        if (rowState[t.id] == 0) resolveSupers(t.id);
        if (rowState[t.id] == 1) return kUnknownSupers;
        return supers[t.id];
    }
    if (t.kind != RefKind::fileType || !f) return kNoSupers;
    if (f->state[t.id] == 2) return f->supers[t.id];
    if (f->state[t.id] == 1 || f->resolving > 256) return kUnknownSupers;
    f->state[t.id] = 1;
    ++f->resolving;
    std::vector<Ref> out;
    const TypeDeclaration& d = f->summary.types[t.id];
    for (std::uint32_t c : d.supertypes) out.push_back(resolveChainIn(*f, f->summary.chains[c], false));
    if (d.constantOf >= 0) out.push_back(Ref{RefKind::fileType, d.constantOf});
    if (d.opaqueSupertype) out.push_back(Ref{RefKind::uncertain});
    for (const Ref& implicit : implicitSupers(d.kind))
        if (!d.anonymous) out.push_back(implicit);
    for (Ref& r : out)
        if (r.kind == RefKind::notFound) r = {RefKind::external};
    f->supers[t.id] = std::move(out);
    f->state[t.id] = 2;
    --f->resolving;
    return f->supers[t.id];
}

namespace {

using Impl = TreeIndex::Impl;

// Whether a variable of that name may be in scope at `scope` (JLS 6.5.2: it would win).
Maybe variableInScope(const Impl::FileState& f, const std::string& name, std::uint32_t scope) {
    const FileSummary& s = f.summary;
    for (std::int32_t sc = static_cast<std::int32_t>(scope); sc >= 0; sc = s.scopes[sc].parent) {
        const Scope& S = s.scopes[sc];
        if (contains(S.variables, name)) return Maybe::yes;
        if (S.kind == ScopeKind::typeBody) {
            Maybe m = f.index.hasField(Ref{RefKind::fileType, S.type}, name, &f, 0);
            if (m != Maybe::no) return m;
        }
    }
    for (const Import& im : f.context.imports) {
        if (!im.isStatic) continue;
        if (!im.onDemand && lastSegment(im.name) != name) continue;
        Ref owner = f.index.qualified(im.onDemand ? im.name : withoutLastSegment(im.name), &f);
        if (!owner.isType()) return Maybe::unknown;
        Maybe m = f.index.hasField(owner, name, &f, 0);
        if (m != Maybe::no) return m;
    }
    return Maybe::no;
}

// The simple name of a type at `scope`, `offset`: the scopes, innermost first, then the file.
Ref typeInScope(const Impl::FileState& f, const std::string& name, std::uint32_t scope, std::uint64_t offset) {
    const FileSummary& s = f.summary;
    for (std::int32_t sc = static_cast<std::int32_t>(scope); sc >= 0; sc = s.scopes[sc].parent) {
        const Scope& S = s.scopes[sc];
        switch (S.kind) {
            case ScopeKind::block: {
                // A method's body shares its scope with the type parameters: a local class
                // declared in it is the inner declaration.
                int found = -1, count = 0;
                for (int j : f.localsOf[sc]) {
                    const TypeDeclaration& d = s.types[j];
                    if (d.name == name && d.offset <= offset) {
                        found = j;
                        ++count;
                    }
                }
                if (count == 1) return {RefKind::fileType, found};
                if (count > 1) return {RefKind::uncertain};
                if (contains(S.typeParameters, name)) return {RefKind::typeVariable};
                break;
            }
            case ScopeKind::typeHeader:
                if (contains(s.types[S.type].typeParameters, name)) return {RefKind::typeVariable};
                break;
            case ScopeKind::typeBody: {
                // As javac's findType: a member type the class declares itself wins over its
                // type parameter, which wins over one it inherits.
                Ref self{RefKind::fileType, S.type};
                Ref own = f.index.declaredMember(self, name, &f);
                if (own.kind != RefKind::notFound) return own;
                if (contains(s.types[S.type].typeParameters, name)) return {RefKind::typeVariable};
                Ref m = f.index.memberType(self, name, &f, 0);
                if (m.kind != RefKind::notFound) return m;
                break;
            }
            case ScopeKind::file: break;
        }
    }
    return f.index.globalType(name, f.context, &f, &s);
}

void emitLink(const Impl::FileState& f, const NamePart& part, const Ref& r) {
    if (!f.out) return;
    int row = -1;
    if (r.kind == RefKind::tree) row = r.id;
    if (r.kind == RefKind::fileType) row = f.rowOf[r.id];
    if (row < 0) return;
    f.out->push_back(Link{part.offset, part.length, static_cast<std::uint32_t>(row)});
}

}  // namespace

// The type a chain denotes, and (with `emit`) a link for each part that names a type of the tree.
Ref resolveChainIn(const Impl::FileState& f, const NameChain& chain, bool emit) {
    const FileSummary& s = f.summary;
    const NamePart* parts = &s.parts[chain.firstPart];
    Ref cur;
    std::string package;
    std::uint32_t i = 0;
    if (chain.role == ChainRole::importName || chain.role == ChainRole::staticImport) {
        package = parts[0].name;
        i = 1;
    } else {
        if (chain.role == ChainRole::expression && variableInScope(f, parts[0].name, chain.scope) != Maybe::no)
            return {RefKind::uncertain};
        cur = typeInScope(f, parts[0].name, chain.scope, parts[0].offset);
        if (cur.kind == RefKind::notFound) package = parts[0].name;
        else if (cur.kind == RefKind::tree || cur.kind == RefKind::fileType) {
            if (emit) emitLink(f, parts[0], cur);
        } else if (cur.kind != RefKind::jdk) return cur;
        i = 1;
    }
    for (; i < chain.partCount; ++i) {
        const std::string& name = parts[i].name;
        if (cur.kind == RefKind::notFound) {
            Ref t = f.index.typeInPackage(package, name);
            if (t.kind == RefKind::notFound) {
                package += "." + name;
                continue;
            }
            cur = t;
        } else if (cur.isType()) {
            if (chain.role == ChainRole::expression && f.index.hasField(cur, name, &f, 0) != Maybe::no)
                return {RefKind::uncertain};
            cur = f.index.memberType(cur, name, &f, 0);
        } else {
            return cur;
        }
        // A JDK type is followed (`Map.Entry` as a supertype) but never linked.
        if (cur.kind == RefKind::tree || cur.kind == RefKind::fileType) {
            if (emit) emitLink(f, parts[i], cur);
        } else if (cur.kind != RefKind::jdk) {
            return cur;
        }
    }
    return cur;
}

TreeIndex::TreeIndex(const DeclarationTable& table) : impl_(new Impl(table)) {}
TreeIndex::~TreeIndex() = default;

int TreeIndex::jdkRelease() { return jdk().release; }

std::vector<Link> TreeIndex::links(const FileSummary& summary) const {
    std::vector<Link> out;
    if (summary.incomplete) return out;
    Impl::FileState f{*impl_, summary, FileContext{std::string(), summary.package, summary.imports},
                      {},     {},      {},
                      0,      &out,    {},
                      {},     {}};
    f.rowOf.assign(summary.types.size(), -1);
    for (std::size_t j = 0; j < summary.types.size(); ++j) {
        const TypeDeclaration& d = summary.types[j];
        if (d.anonymous) continue;
        std::string name = summary.qualifiedName(j);
        if (d.local) {
            auto it = impl_->localRows.find(summary.package + '\t' + name + '\t' + std::to_string(d.line));
            if (it != impl_->localRows.end() && it->second >= 0) f.rowOf[j] = it->second;
        } else {
            int r = impl_->row(summary.package, name);
            if (r >= 0 && impl_->table.rows[r].line == d.line) f.rowOf[j] = r;
        }
    }
    f.membersOf.resize(summary.types.size());
    f.localsOf.resize(summary.scopes.size());
    for (std::size_t j = 0; j < summary.types.size(); ++j) {
        const TypeDeclaration& d = summary.types[j];
        if (d.anonymous) continue;
        int k = static_cast<int>(j);
        if (d.outer >= 0 && d.scope == summary.types[d.outer].body) f.membersOf[d.outer].push_back(k);
        if (d.scope >= 0 && summary.scopes[d.scope].kind == ScopeKind::block) f.localsOf[d.scope].push_back(k);
        if (d.outer < 0 && !d.local) f.topLevel[d.name].push_back(k);
    }
    f.supers.resize(summary.types.size());
    f.state.assign(summary.types.size(), 0);
    for (const NameChain& chain : summary.chains) resolveChainIn(f, chain, true);
    std::stable_sort(out.begin(), out.end(), [](const Link& a, const Link& b) { return a.offset < b.offset; });
    // A name is linked once, whatever read it twice.
    out.erase(std::unique(out.begin(), out.end(), [](const Link& a, const Link& b) { return a.offset == b.offset; }),
              out.end());
    return out;
}
