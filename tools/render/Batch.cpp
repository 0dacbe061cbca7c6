/*
 * Turns command-line inputs into render jobs and runs them on a pool of threads. planBatch expands
 * each folder into its audio files and picks every output's type and path. It records per-item
 * problems, such as an output that would replace its input or a path an earlier item already
 * claimed, and writes nothing. runBatch makes folders and checks output paths on the calling
 * thread, then sorts the remaining items by input size. Workers take items through a shared atomic
 * counter while the calling thread waits and calls the observer's idle(). Results are stored by
 * plan index, so their order never depends on which thread finished first.
 */
#include "tools/render/Batch.h"

#include "tools/render/FileSignature.h"
#include "tools/render/Interruption.h"
#include "tools/render/SystemCalls.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace vrender
{
namespace
{
    // Names that say "audio" even when the content turns out not to be: such a file is
    // rendered, or reported, rather than silently passed over.
    bool hasAudioName (const juce::File& file)
    {
        // Wider than fileTypeFor's list: names such as .aifc, .bwf, .rf64 and .mp3 count as audio
        // too, so such files are attempted even when their content is not recognised.
        return file.hasFileExtension ("wav;wave;bwf;rf64;aif;aiff;aifc;flac;ogg;oga;mp3;mp2");
    }

    ContentType contentOf (const juce::File& file)
    {
        // A file that cannot be opened counts as unknown content rather than as an error.
        juce::FileInputStream stream (file);
        return stream.openedOk() ? identifyContent (stream).type : ContentType::unknown;
    }

    bool isReadableContent (ContentType type)
    {
        return type == ContentType::wav || type == ContentType::aiff || type == ContentType::flac || type == ContentType::oggVorbis
            || type == ContentType::mp3;
    }

    // Chooses --format first, then the input's extension, then its content. Example: "take.aifc"
    // does not match fileTypeFor's "aif;aiff", so its AIFF content makes it AIFF; "song.mp3" falls
    // through to WAV.
    FileType outputTypeFor (const juce::File& input, FileType requested)
    {
        if (requested != FileType::unknown)
            return requested;
        if (const auto byName = fileTypeFor (input); byName != FileType::unknown)
            return byName;

        switch (contentOf (input))
        {
            case ContentType::aiff: return FileType::aiff;
            case ContentType::flac: return FileType::flac;
            case ContentType::oggVorbis: return FileType::ogg;
            case ContentType::empty:
            case ContentType::wav:
            case ContentType::mp3:
            case ContentType::other:
            case ContentType::unknown: break;
        }
        return FileType::wav; // everything else, MP3 included, is written as WAV
    }

    // "drums/kick.aifc" as AIFF -> "drums/kick.aiff"; a name that already fits its type stays.
    juce::String outputName (const juce::String& relative, const juce::File& input, FileType type)
    {
        // When the extension already gives the chosen type the name is kept as typed, so "a.AIF"
        // stays "a.AIF".
        if (fileTypeFor (input) == type)
            return relative;

        const auto extension = input.getFileExtension();
        // Only the last extension is replaced: "drums/kick.aifc" becomes "drums/kick" plus
        // ".aiff"; a name without an extension just has one appended.
        const auto stem = extension.isEmpty() ? relative : relative.dropLastCharacters (extension.length());
        return stem + extensionFor (type);
    }

    std::filesystem::path canonical (const juce::File& file)
    {
        std::error_code error;
        // weakly_canonical resolves the existing part of the path and normalises the rest, so an
        // output folder not yet created can still be compared; the error_code overload does not
        // throw.
        return std::filesystem::weakly_canonical (system::toPath (file), error);
    }

    // Whether `file` lies in `folder` (canonical) or below it, however either path was spelled.
    bool isInside (const juce::File& file, const std::filesystem::path& folder)
    {
        const auto path = canonical (file);
        // Compares path components, not characters, so "/out2/a.wav" does not count as inside
        // "/out".
        auto [end, _] = std::mismatch (folder.begin(), folder.end(), path.begin(), path.end());
        return end == folder.end();
    }

    bool isHiddenBelow (const juce::File& file, const juce::File& root)
    {
        // Walks up only as far as root, so only dot-names below the searched folder hide a file.
        // The second test stops the walk at the filesystem root.
        for (auto f = file; f != root && f != f.getParentDirectory(); f = f.getParentDirectory())
            if (f.getFileName().startsWithChar ('.'))
                return true;
        return false;
    }

    // The audio files of a folder and its subfolders, in name order. Files inside FOLDER,
    // when it lies inside, are skipped (and listed), so that a second run does not render
    // its own results.
    void collectFolder (const juce::File& folder, const juce::String& argument, const juce::File& outputDir,
                        std::vector<std::pair<juce::File, juce::String>>& found, BatchPlan& plan)
    {
        const auto results = canonical (outputDir);
        const auto prefix = argument.trimCharactersAtEnd ("/");
        // Message names keep the user's spelling without trailing slashes: argument "drums/" and
        // file "sub/a.wav" give "drums/sub/a.wav".
        auto shownName = [&] (const juce::File& file) {
            return (prefix.isEmpty() ? juce::String() : prefix + "/") + file.getRelativePathFrom (folder);
        };

        std::vector<juce::File> files, skipped;
        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
        {
            const auto file = entry.getFile();
            // Hidden files are dropped without being listed, unlike skipped and ignored files.
            if (isHiddenBelow (file, folder))
                continue;
            (isInside (file, results) ? skipped : files).push_back (file);
        }

        // compareNatural puts "take2" before "take10", and sorting both lists makes the plan
        // independent of the iterator's order.
        auto byName = [] (const juce::File& a, const juce::File& b) {
            return a.getFullPathName().compareNatural (b.getFullPathName()) < 0;
        };
        std::sort (files.begin(), files.end(), byName);
        std::sort (skipped.begin(), skipped.end(), byName);

        for (const auto& file : skipped)
            plan.skipped.add (shownName (file));

        for (const auto& file : files)
        {
            // An audio name is enough to keep a file even when its content is unreadable; only
            // files with neither are ignored.
            if (hasAudioName (file) || isReadableContent (contentOf (file)))
                found.emplace_back (file, file.getRelativePathFrom (folder));
            else
                plan.ignored.add (shownName (file));
        }
    }
} // namespace

BatchPlan planBatch (const Options& options)
{
    BatchPlan plan;
    const auto& outputDir = options.outputDir;

    // An existing file at -o is refused at once; a folder that does not exist yet is accepted.
    if (outputDir.existsAsFile())
    {
        plan.status = Status::usage ("-o '" + outputDir.getFullPathName() + "' is a file; give a folder for the results");
        return plan;
    }

    struct Found
    {
        juce::File input;
        juce::String relative; // below FOLDER
        juce::String name;     // for the summary
    };
    std::vector<Found> inputs;

    for (size_t i = 0; i < options.inputs.size(); ++i)
    {
        const auto& input = options.inputs[i];
        const auto& argument = options.inputArguments[static_cast<int> (i)];

        if (input.isDirectory())
        {
            // Refuses only the case where the output folder is this input folder itself; an output
            // folder inside an input is handled by collectFolder, which skips it.
            if (isSameFile (input, outputDir))
            {
                plan.status = Status::usage ("-o '" + outputDir.getFullPathName() + "' is the input folder '" + argument
                                             + "'; the results would replace the inputs: choose another folder");
                return plan;
            }

            std::vector<std::pair<juce::File, juce::String>> found;
            collectFolder (input, argument, outputDir, found, plan);
            const auto prefix = argument.trimCharactersAtEnd ("/");
            for (const auto& [file, relative] : found)
                inputs.push_back ({ file, relative, (prefix.isEmpty() ? juce::String() : prefix + "/") + relative });
        }
        else
        {
            // A file argument's result goes straight into FOLDER under its own file name, and its
            // summary name is the argument as typed.
            inputs.push_back ({ input, input.getFileName(), argument });
        }
    }

    std::map<juce::String, juce::String> claimed; // output path -> the input that claimed it

    for (const auto& found : inputs)
    {
        BatchItem item;
        item.name = found.name;
        item.job.input = found.input;
        item.job.blockSize = options.blockSize;
        item.job.oggQuality = options.oggQuality;

        // A missing input becomes an item with an I/O status, so the other inputs still get
        // planned.
        if (! found.input.existsAsFile())
        {
            item.planned = Status::io ("input '" + found.name + "': no such file or folder");
            plan.items.push_back (item);
            continue;
        }

        item.job.type = outputTypeFor (found.input, options.format);
        item.job.bits = bitsFor (item.job.type, options.sampleFormat);
        item.job.output = outputDir.getChildFile (outputName (found.relative, found.input, item.job.type));
        if (options.plots)
            item.job.plot = item.job.output.withFileExtension (".png");

        // A bit depth of 0 means bitsFor found the requested format unavailable for this type; the
        // output-replaces-input check runs only when the depth is usable.
        if (item.job.bits == 0)
            item.planned = Status::usage ("'" + found.name + "': --bits 32f cannot be written as " + fileTypeName (item.job.type)
                                          + "; use --format wav");
        else if (isSameFile (item.job.output, found.input))
            item.planned = Status::usage ("'" + found.name + "': its result would replace it; choose another -o folder");

        // A default juce::File stands for "no plot" and is skipped. Once the item has a problem,
        // the remaining paths are not checked, so its first problem is kept.
        for (const auto& path : { item.job.output, item.job.plot })
        {
            if (path == juce::File() || ! item.planned.ok())
                continue;
            const auto key = path.getFullPathName();
            if (const auto earlier = claimed.find (key); earlier != claimed.end())
                item.planned = Status::usage ("'" + found.name + "' would write '" + key + "', which '" + earlier->second
                                              + "' writes; render them into separate folders");
        }

        // Only items without problems claim paths, so a refused item never blocks a later one.
        // Example: file arguments "a/x.wav" and "b/x.wav" both map to FOLDER/x.wav; the first
        // claims it and the second is refused with a message naming the first.
        if (item.planned.ok())
            for (const auto& path : { item.job.output, item.job.plot })
                if (path != juce::File())
                    claimed.emplace (path.getFullPathName(), found.name);

        plan.items.push_back (item);
    }

    return plan;
}

int batchThreads (const Options& options, size_t items)
{
    // hardware_concurrency may return 0, hence the max with 1. Example: 8 cores, no --jobs and 3
    // items give 3 threads.
    const int cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    const int wanted = options.jobs > 0 ? options.jobs : cores;
    return std::max (1, std::min (wanted, static_cast<int> (std::max<size_t> (1, items))));
}

std::vector<RenderResult> runBatch (const BatchPlan& plan, const Settings& settings, int jobs, BatchObserver& observer,
                                    CreatedFolders& folders)
{
    std::vector<RenderResult> results (plan.items.size());
    std::vector<size_t> order;

    for (size_t i = 0; i < plan.items.size(); ++i)
    {
        // A local copy, so a later check can change this item's status while the plan stays const.
        auto planned = plan.items[i].planned;
        const auto& job = plan.items[i].job;

        // Folders are made here, on one thread: two renders making the same folder at once could fail.
        if (planned.ok() && ! folders.make (job.output.getParentDirectory()))
            planned = Status::io ("cannot create the folder '" + job.output.getParentDirectory().getFullPathName() + "'");

        if (planned.ok())
            planned = checkOutputPath (job.output, "output");
        if (planned.ok() && job.plot != juce::File())
            planned = checkOutputPath (job.plot, "plot");

        if (planned.ok())
        {
            order.push_back (i);
        }
        else
        {
            results[i].status = planned;
            // Items refused here are reported at once with worker -1, before any render thread
            // starts.
            observer.finished (i, -1, results[i]);
        }
    }

    // The longest files first keep every thread busy until the end.
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t a, size_t b) { return plan.items[a].job.input.getSize() > plan.items[b].job.input.getSize(); });

    std::atomic<size_t> next { 0 };
    std::atomic<int> running { 0 };
    std::mutex lock;
    std::condition_variable done;
    // char rather than bool, because vector<bool> packs elements into shared words and concurrent
    // writes to them would race.
    std::vector<char> started (plan.items.size(), 0); // each written by one worker, read after the join

    auto work = [&] (int worker) {
        // interrupted() is tested before each item is claimed, so no item starts after an
        // interruption. fetch_add hands every position to exactly one worker, and a position past
        // the end ends the loop.
        for (size_t k; ! interrupted() && (k = next.fetch_add (1)) < order.size();)
        {
            const size_t i = order[k];
            started[i] = 1;
            observer.started (i, worker);
            // results[i] is written only by the worker that took position k, so it needs no lock.
            results[i] = renderJob (plan.items[i].job, settings, [&, i, worker] (juce::int64 d, juce::int64 t, double rate) {
                observer.progressed (i, worker, d, t, rate);
            });
            observer.finished (i, worker, results[i]);
        }

        const std::scoped_lock guard (lock);
        --running;
        done.notify_all();
    };

    // Capped by the items left to render, with at least one thread. When nothing is left, that
    // single worker exits at once and the wait below ends.
    const int threads = std::max (1, std::min (jobs, static_cast<int> (std::max<size_t> (1, order.size()))));
    running = threads;
    std::vector<std::thread> pool;
    for (int w = 0; w < threads; ++w)
        pool.emplace_back (work, w);

    {
        std::unique_lock guard (lock);
        // The 100 ms timeout gives the observer its idle calls even without a notification. The
        // lock is dropped around idle() so a worker that finishes meanwhile is not held up.
        while (running > 0)
        {
            done.wait_for (guard, std::chrono::milliseconds (100));
            guard.unlock();
            observer.idle();
            guard.lock();
        }
    }

    for (auto& thread : pool)
        thread.join();

    // Items no worker took still hold a default result, so after an interruption they get the
    // interrupted status. Items that started keep whatever renderJob returned.
    for (const size_t i : order)
        if (! started[i] && interrupted())
            results[i].status = interruptedStatus();

    return results;
}

} // namespace vrender
