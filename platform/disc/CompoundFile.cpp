/*
 * Writes and reads compound files by wrapping libgsf objects, each wrapper holding the references
 * it must drop. On the writing side createFile opens the file and builds the root storage;
 * storages and streams below it come from newChild, which checks the name first. A failed write or
 * child creation is remembered in the object where it happened, and that object's commit and
 * release report it. On the reading side open walks the tree once into entries, and read then
 * fetches bytes through the inputs those entries point to.
 */
#include "platform/disc/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/disc/DiscNames.h"

namespace {

// Both createFile and open call this before they touch libgsf; call_once keeps gsf_init to a
// single run even when threads arrive together.
void InitialiseGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Closes and drops an output; false when closing failed.
bool CloseOutput(GsfOutput* output) {
    if (!output)
        return true;
    // An output that is closed already counts as a success and is not closed again. The reference
    // is dropped whatever the outcome, so the caller must forget the pointer.
    bool closed = gsf_output_is_closed(output) || gsf_output_close(output);
    g_object_unref(output);
    return closed;
}

} // namespace

CompoundStorage::CompoundStorage(_GsfOutfile* outfile, _GsfOutput* sink) : itsOutfile(outfile), itsSink(sink) {}

CompoundStorage::~CompoundStorage() { release(); }

DiscResult CompoundStorage::createFile(const std::string& path, std::unique_ptr<CompoundStorage>& root) {
    InitialiseGsf();
    root.reset();
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
    // link's target is not truncated; the result is then kFail.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return errno == EACCES || errno == EPERM ? disc_result::kAccessDenied : disc_result::kFail;
    FILE* file = ::fdopen(descriptor, "wb");
    if (!file) {
        ::close(descriptor);
        return disc_result::kOutOfMemory;
    }
    // FALSE tells libgsf not to keep the FILE open, so from here closing the sink closes the FILE
    // and its descriptor too. Before that, the failure paths close them directly.
    GsfOutput* sink = gsf_output_stdio_new_FILE(path.c_str(), file, FALSE);
    if (!sink) {
        std::fclose(file);
        return disc_result::kFail;
    }
    GsfOutfile* outfile = gsf_outfile_msole_new(sink);
    if (!outfile) {
        CloseOutput(sink);
        return disc_result::kFail;
    }
    root.reset(new CompoundStorage(outfile, sink));
    return disc_result::kOk;
}

DiscResult CompoundStorage::newChild(const std::string& name, bool storage, GsfOutput*& child) {
    child = nullptr;
    if (!itsOutfile)
        return disc_result::kUnexpected;
    if (disc_names::CompoundNameProblem(name))
        return disc_result::kInvalidName;
    // Storages and streams share one set of names, and names of released children stay in it:
    // after "Data", a child "DATA" gets kFileExists.
    for (const std::string& sibling : itsNames)
        if (disc_names::SameIgnoringCase(sibling, name))
            return disc_result::kFileExists;
    itsNames.push_back(name);
    child = gsf_outfile_new_child(itsOutfile, name.c_str(), storage ? TRUE : FALSE);
    if (!child) {
        // The flag is not cleared again, so commit and release return kWriteFault even if the
        // storage itself closes well.
        itsFailed = true;
        return disc_result::kWriteFault;
    }
    return disc_result::kOk;
}

DiscResult CompoundStorage::createStorage(const std::string& name, std::unique_ptr<CompoundStorage>& storage) {
    storage.reset();
    GsfOutput* child = nullptr;
    const DiscResult made = newChild(name, true, child);
    if (disc_result::Succeeded(made))
        storage.reset(new CompoundStorage(GSF_OUTFILE(child), nullptr));
    return made;
}

DiscResult CompoundStorage::createStream(const std::string& name, std::unique_ptr<CompoundStream>& stream) {
    stream.reset();
    GsfOutput* child = nullptr;
    const DiscResult made = newChild(name, false, child);
    if (disc_result::Succeeded(made))
        stream.reset(new CompoundStream(child));
    return made;
}

DiscResult CompoundStorage::commit() const {
    return itsFailed ? disc_result::kWriteFault : disc_result::kOk;
}

DiscResult CompoundStorage::release() {
    if (!itsOutfile)
        return disc_result::kOk;
    // The outfile is closed first because closing the root still writes to the sink. The sink is
    // then closed even if that failed, since CloseOutput stands left of the &&. With both pointers
    // null, a second call, such as the destructor's, does nothing.
    bool closed = CloseOutput(GSF_OUTPUT(itsOutfile));
    itsOutfile = nullptr;
    closed = CloseOutput(itsSink) && closed;
    itsSink = nullptr;
    return closed && !itsFailed ? disc_result::kOk : disc_result::kWriteFault;
}

CompoundStream::~CompoundStream() { release(); }

DiscResult CompoundStream::write(const void* bytes, std::size_t size) {
    if (!itsOutput)
        return disc_result::kUnexpected;
    // A write of no bytes succeeds without reaching libgsf, so bytes may be null then.
    if (size && !gsf_output_write(itsOutput, size, static_cast<const guint8*>(bytes))) {
        itsFailed = true;
        return disc_result::kWriteFault;
    }
    return disc_result::kOk;
}

DiscResult CompoundStream::commit() const {
    return itsFailed ? disc_result::kWriteFault : disc_result::kOk;
}

DiscResult CompoundStream::release() {
    if (!itsOutput)
        return disc_result::kOk;
    const bool closed = CloseOutput(itsOutput);
    itsOutput = nullptr;
    return closed && !itsFailed ? disc_result::kOk : disc_result::kWriteFault;
}

// Also runs for a reader that open gave up on, when itsFile is still null and only the source is
// held.
CompoundFileReader::~CompoundFileReader() {
    for (GsfInput* input : itsInputs)
        g_object_unref(input);
    if (itsFile)
        g_object_unref(itsFile);
    if (itsSource)
        g_object_unref(itsSource);
}

DiscResult CompoundFileReader::open(const std::string& path, std::shared_ptr<CompoundFileReader>& reader) {
    InitialiseGsf();
    reader.reset();
    GError* error = nullptr;
    GsfInput* source = gsf_input_stdio_new(path.c_str(), &error);
    if (error)
        g_error_free(error);
    if (!source)
        return disc_result::kFileNotFound;
    std::shared_ptr<CompoundFileReader> made(new CompoundFileReader());
    made->itsSource = source;
    error = nullptr;
    made->itsFile = gsf_infile_msole_new(source, &error);
    if (error)
        g_error_free(error);
    if (!made->itsFile)
        return disc_result::kNotStorage;
    made->itsRoot = Entry{"", true, 0, {}, nullptr};
    made->list(made->itsFile, made->itsRoot);
    reader = made;
    return disc_result::kOk;
}

void CompoundFileReader::list(_GsfInfile* storage, Entry& into) {
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(storage, i);
        GsfInput* child = gsf_infile_child_by_index(storage, i);
        if (!name || !child) {
            if (child)
                g_object_unref(child);
            continue;
        }
        itsInputs.push_back(child);
        Entry entry{name, false, 0, {}, nullptr};
        // libgsf gives a stream of such a file the same type as a storage, so the child count
        // tells them apart: -1 for a stream, 0 or more for a storage, which may be empty.
        const int grandchildren = GSF_IS_INFILE(child) ? gsf_infile_num_children(GSF_INFILE(child)) : -1;
        if (grandchildren >= 0) {
            entry.storage = true;
            list(GSF_INFILE(child), entry);
        } else {
            entry.size = static_cast<std::uint64_t>(gsf_input_size(child));
            entry.input = child;
        }
        into.children.push_back(std::move(entry));
    }
}

long long CompoundFileReader::read(const Entry& stream, std::uint64_t offset, void* buffer, std::size_t size) {
    if (!stream.input || offset > stream.size)
        return -1;
    // Comparing with what is left avoids adding offset and size, which could overflow. In a stream
    // of 100 bytes, offset 90 and size 64 read 10 bytes; offset 100 reads 0, and offset 101 has
    // already returned -1.
    const std::uint64_t left = stream.size - offset;
    const std::size_t wanted = left < size ? static_cast<std::size_t>(left) : size;
    if (wanted == 0)
        return 0;
    // gsf_input_seek returns TRUE on failure, the reverse of most calls here.
    if (gsf_input_seek(stream.input, static_cast<gsf_off_t>(offset), G_SEEK_SET))
        return -1;
    if (!gsf_input_read(stream.input, wanted, static_cast<guint8*>(buffer)))
        return -1;
    return static_cast<long long>(wanted);
}
