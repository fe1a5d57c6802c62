#include "platform/Symbolizer.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace Platform {
namespace {

QString demangled(const char* symbol)
{
    if (!symbol || !*symbol)
        return {};
    // A dynamic symbol may carry its version ("__libc_start_main@@GLIBC_2.34").
    const QByteArray plain = QByteArray(symbol).split('@').constFirst();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(plain.constData(), nullptr, nullptr, &status),
                                                 std::free);
    QString text = QString::fromUtf8(status == 0 && name ? name.get() : plain.constData());
    // The hot and cold parts of one function, or a copy specialised for its constants,
    // are still that function.
    const qsizetype clone = text.indexOf(QLatin1String(" [clone "));
    if (clone > 0)
        text.truncate(clone);
    return text;
}

QString attributeText(Dwarf_Die* die, unsigned int name)
{
    Dwarf_Attribute attribute;
    const char* text = dwarf_attr_integrate(die, name, &attribute) ? dwarf_formstring(&attribute) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

// DWARF's attribute by which an out-of-class definition names the in-class
// declaration it completes (0x47 in the standard's attribute table).
constexpr unsigned int kCompletesDeclaration = 0x47;

// The declaration a concrete or inlined instance of a function stands for.
Dwarf_Die declarationOf(Dwarf_Die* die)
{
    Dwarf_Die declaration = *die;
    for (int hop = 0; hop < 8; ++hop) {
        Dwarf_Attribute attribute;
        Dwarf_Die next;
        if (!dwarf_attr(&declaration, DW_AT_abstract_origin, &attribute)
            && !dwarf_attr(&declaration, kCompletesDeclaration, &attribute))
            break;
        if (!dwarf_formref_die(&attribute, &next))
            break;
        declaration = next;
    }
    return declaration;
}

QString dieName(Dwarf_Die* die, int depth = 0);

// Namespaces, classes and the enclosing function of a declaration, written the way
// the demangler writes them: "Outer::Inner::", "f()::{lambda}::".
QString scopePrefix(Dwarf_Die* declaration, int depth)
{
    Dwarf_Die* scopes = nullptr;
    const int count = dwarf_getscopes_die(declaration, &scopes);
    const std::unique_ptr<Dwarf_Die, void (*)(void*)> owned(scopes, std::free);
    QString prefix;
    for (int i = 1; i < count; ++i) {
        Dwarf_Die* scope = &scopes[i];
        const char* name = dwarf_diename(scope);
        QString part;
        switch (dwarf_tag(scope)) {
        case DW_TAG_namespace:
            part = name ? QString::fromUtf8(name) : QStringLiteral("(anonymous namespace)");
            break;
        case DW_TAG_class_type:
        case DW_TAG_structure_type:
        case DW_TAG_union_type:
            part = name ? QString::fromUtf8(name) : QStringLiteral("{lambda}");
            break;
        case DW_TAG_subprogram:
        case DW_TAG_inlined_subroutine:
            // A local class: the function names its own scopes.
            part = depth < 4 ? dieName(scope, depth + 1) : QString();
            if (!part.isEmpty())
                prefix.prepend(part + QLatin1String("::"));
            return prefix;
        default:
            continue;
        }
        prefix.prepend(part + QLatin1String("::"));
    }
    return prefix;
}

QString typeName(Dwarf_Die* type, int depth)
{
    if (depth > 16)
        return QStringLiteral("...");
    Dwarf_Attribute attribute;
    Dwarf_Die target;
    const bool hasTarget = dwarf_attr_integrate(type, DW_AT_type, &attribute) && dwarf_formref_die(&attribute, &target);
    const auto inner = [&](const char* none) {
        return hasTarget ? typeName(&target, depth + 1) : QString::fromLatin1(none);
    };
    switch (dwarf_tag(type)) {
    case DW_TAG_pointer_type:
        return inner("void") + QLatin1Char('*');
    case DW_TAG_reference_type:
        return inner("void") + QLatin1Char('&');
    case DW_TAG_rvalue_reference_type:
        return inner("void") + QLatin1String("&&");
    case DW_TAG_const_type:
        return inner("void") + QLatin1String(" const");
    case DW_TAG_volatile_type:
        return inner("void") + QLatin1String(" volatile");
    case DW_TAG_base_type:
    case DW_TAG_typedef:
    case DW_TAG_class_type:
    case DW_TAG_structure_type:
    case DW_TAG_union_type:
    case DW_TAG_enumeration_type: {
        const char* name = dwarf_diename(type);
        return scopePrefix(type, depth) + (name ? QString::fromUtf8(name) : QStringLiteral("{lambda}"));
    }
    default:
        return QStringLiteral("...");
    }
}

// The parameter types of a function's declaration, without the object of a member.
QString parameterList(Dwarf_Die* declaration)
{
    QStringList types;
    Dwarf_Die child;
    if (dwarf_child(declaration, &child) == 0) {
        do {
            if (dwarf_tag(&child) != DW_TAG_formal_parameter) {
                if (dwarf_tag(&child) == DW_TAG_unspecified_parameters)
                    types << QStringLiteral("...");
                continue;
            }
            Dwarf_Attribute attribute;
            bool artificial = false;
            if (dwarf_attr_integrate(&child, DW_AT_artificial, &attribute))
                dwarf_formflag(&attribute, &artificial);
            if (artificial)
                continue;
            Dwarf_Die type;
            if (dwarf_attr_integrate(&child, DW_AT_type, &attribute) && dwarf_formref_die(&attribute, &type))
                types << typeName(&type, 0);
            else
                types << QStringLiteral("...");
        } while (dwarf_siblingof(&child, &child) == 0);
    }
    return QLatin1Char('(') + types.join(QLatin1String(", ")) + QLatin1Char(')');
}

// The linkage name says which class and overload a function belongs to. A function
// with internal linkage often has none: its name is put together from its declaration.
QString dieName(Dwarf_Die* die, int depth)
{
    for (const unsigned int name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
        const QString linkage = attributeText(die, name);
        if (!linkage.isEmpty())
            return demangled(linkage.toUtf8().constData());
    }
    Dwarf_Die declaration = declarationOf(die);
    const QString name = attributeText(&declaration, DW_AT_name);
    if (name.isEmpty())
        return {};
    // The parameters are listed where the function is defined; a member's declaration
    // inside its class lists them too.
    return scopePrefix(&declaration, depth) + name + parameterList(&declaration);
}

// Templates and inline functions of the compiler's, Qt's or any other installed library's
// headers end up in the program's own file, but they are not the program's code.
bool declaredInSystemHeader(Dwarf_Die* die)
{
    const char* file = dwarf_decl_file(die);
    if (!file)
        return false;
    static const std::array<const char*, 4> prefixes{"/usr/include/", "/usr/local/include/", "/usr/lib/gcc/",
                                                      "/usr/src/"};
    const QLatin1String path(file);
    for (const char* prefix : prefixes) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString executablePath()
{
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? QString::fromLocal8Bit(buffer.data(), length) : QString();
}

struct ModuleFacts {
    QString file;
    quintptr start = 0;
    bool own = false;
};

ModuleFacts factsOf(Dwfl_Module* module, const QString& executable)
{
    ModuleFacts facts;
    Dwarf_Addr start = 0;
    const char* name = dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
    const QString path = QString::fromLocal8Bit(name ? name : "");
    facts.file = QFileInfo(path).fileName();
    facts.start = static_cast<quintptr>(start);
    // The program's code lives in its executable and, should a layer ever be built as a
    // shared library, in the libraries named after its layers.
    facts.own = (!executable.isEmpty() && path == executable) || facts.file.startsWith(QLatin1String("libkv_"));
    return facts;
}

void symbolizeOne(Dwfl* dwfl, void* returnAddress, const QString& executable, std::vector<StackFrame>& out)
{
    StackFrame frame;
    frame.address = reinterpret_cast<quintptr>(returnAddress);
    // A return address may already lie past the end of a call to a function that does not
    // return; one byte back is inside the call instruction.
    const Dwarf_Addr pc = static_cast<Dwarf_Addr>(frame.address) - 1;
    Dwfl_Module* module = dwfl_addrmodule(dwfl, pc);
    if (!module) {
        frame.offset = frame.address;
        out.push_back(frame);
        return;
    }
    const ModuleFacts facts = factsOf(module, executable);
    frame.module = facts.file;
    frame.offset = frame.address - facts.start;
    frame.own = facts.own;

    GElf_Off symbolOffset = 0;
    GElf_Sym symbol{};
    const QString symbolName =
        demangled(dwfl_module_addrinfo(module, pc, &symbolOffset, &symbol, nullptr, nullptr, nullptr));

    // The debug information knows the functions inlined at this address, innermost first,
    // and the function the code belongs to even in its cold part.
    Dwarf_Addr bias = 0;
    if (Dwarf_Die* unit = dwfl_module_addrdie(module, pc, &bias)) {
        Dwarf_Die* found = nullptr;
        const int count = dwarf_getscopes(unit, pc - bias, &found);
        Dwarf_Die innermost;
        const bool any = count > 0;
        if (any)
            innermost = found[0];
        std::free(found);
        // The scopes that hold the innermost one in the tree: each inlined function sits
        // inside the function it was inlined into, up to the function the code is in.
        Dwarf_Die* chain = nullptr;
        const int depth = any ? dwarf_getscopes_die(&innermost, &chain) : 0;
        const std::unique_ptr<Dwarf_Die, void (*)(void*)> owned(chain, std::free);
        const size_t before = out.size();
        for (int i = 0; i < depth; ++i) {
            Dwarf_Die* scope = &chain[i];
            const int tag = dwarf_tag(scope);
            if (tag != DW_TAG_inlined_subroutine && tag != DW_TAG_subprogram)
                continue;
            StackFrame named = frame;
            // The symbol table names the function the code is in with its namespaces,
            // class and parameters, whatever its linkage.
            if (tag == DW_TAG_subprogram)
                named.function = symbolName;
            if (named.function.isEmpty())
                named.function = dieName(scope);
            named.own = frame.own && !declaredInSystemHeader(scope);
            out.push_back(named);
            if (tag == DW_TAG_subprogram)
                break;
        }
        if (out.size() > before)
            return;
    }
    frame.function = symbolName;
    out.push_back(frame);
}

} // namespace

std::vector<StackFrame> symbolizeStack(const std::vector<void*>& returnAddresses) noexcept
{
    std::vector<StackFrame> frames;
    try {
        if (returnAddresses.empty())
            return frames;
        frames.reserve(returnAddresses.size());
        // Separate debug files are looked for by build id in this machine's debug
        // folders only; the standard search also asks debuginfod servers over the
        // network, which an error report must never wait for.
        const Dwfl_Callbacks callbacks{dwfl_linux_proc_find_elf, dwfl_build_id_find_debuginfo, nullptr, nullptr};
        const std::unique_ptr<Dwfl, void (*)(Dwfl*)> dwfl(dwfl_begin(&callbacks), dwfl_end);
        bool mapped = false;
        if (dwfl) {
            dwfl_report_begin(dwfl.get());
            mapped = dwfl_linux_proc_report(dwfl.get(), ::getpid()) == 0;
            mapped = dwfl_report_end(dwfl.get(), nullptr, nullptr) == 0 && mapped;
        }
        const QString executable = executablePath();
        for (void* address : returnAddresses) {
            if (mapped) {
                symbolizeOne(dwfl.get(), address, executable, frames);
            } else {
                StackFrame frame;
                frame.address = frame.offset = reinterpret_cast<quintptr>(address);
                frames.push_back(frame);
            }
        }
    } catch (...) {
        // Out of memory while naming frames: the frames named so far are all there is.
    }
    return frames;
}

} // namespace Platform
