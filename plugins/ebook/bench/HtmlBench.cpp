// ConvertHtml on a generated 10 MB HTML book held in memory: tokenizer,
// builder, handlers and the three record writers. The book is also saved
// to the temporary folder so other tools can be timed on the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ContentConverters.h"
#include "ConvertHtml.h"
#include "HostCalls.h"
#include "TestHost.h"

namespace {

// A generated HTML book of just over 10 MB is converted again and again by ConvertHtml. Chapter
// produces one chapter of mixed markup, Book joins chapters until the size is reached and keeps
// the result for the whole process, and ConvertHtmlBook places it in the in-memory host and
// converts it with new streams and a new context each time. The random state passes by reference
// from chapter to chapter, so the wording keeps changing through the book, while the fixed seed
// repeats it in each run of the same build.
std::string Chapter(int n, std::uint32_t& state) {
    static const char* kWords[] = {"the", "handheld", "reads", "a", "book", "of", "many", "pages", "while",
                                   "its", "owner", "waits", "for", "&amp;", "train", "&eacute;t&eacute;",
                                   "&#8212;", "every", "word", "&lt;counts&gt;", "&nbsp;", "again"};
    auto prose = [&](int words) {
        std::string text;
        for (int i = 0; i < words; ++i) {
            state = state * 1103515245u + 12345u;
            text += kWords[(state >> 16) % (sizeof kWords / sizeof *kWords)];
            // About one word in thirteen is followed by a line break instead of a space, so text
            // runs span several source lines.
            text += (state >> 8) % 13 == 0 ? "\n" : " ";
        }
        return text;
    };
    std::string html = "<H2 ALIGN=center>Chapter " + std::to_string(n) + "</H2>\n";
    // The script holds bare less-than signs, a tag inside a string and an end tag split over two
    // strings. Only the last tag spells the closing name in one piece, so the script has to run up
    // to there.
    html += "<SCRIPT>for (i = 0; i < n; i++) if (a[i] < b && c <d) x = '<p>' + \"</scr\" + 'ipt>';</SCRIPT>\n";
    for (int p = 0; p < 6; ++p)
        html += "<P>" + prose(60) + "<B>" + prose(4) + "</B> <I>" + prose(5) + "</I> <FONT SIZE=+1>" + prose(3) +
                "</FONT> <A HREF=\"ch" + std::to_string(n) + ".htm#p\">" + prose(2) + "</A></P>\n";
    // List items are left unclosed, so the next item or the end of the list has to close them.
    html += "<UL><LI>" + prose(8) + "<LI>" + prose(8) + "<LI TYPE=square>" + prose(8) + "</UL>\n";
    html += "<OL START=3 TYPE=i><LI>" + prose(6) + "<LI VALUE=9>" + prose(6) + "</OL><HR WIDTH=60% NOSHADE>\n";
    html += "<TABLE BORDER=1><TR><TH>Name</TH><TH ALIGN=right>Value</TH></TR>";
    for (int r = 0; r < 4; ++r) html += "<TR><TD>" + prose(3) + "</TD><TD ALIGN=right>" + prose(2) + "</TD></TR>";
    // Spaces, a line break and a tab matter inside PRE. The comment carries a quoted end mark
    // before its final one, so where it ends depends on whether quotes are honoured.
    html += "</TABLE>\n<PRE>  code &lt;here&gt;\n\tand there</PRE><!-- a comment \"-->\" here -->\n";
    return html;
}

const std::string& Book() {
    static const std::string book = [] {
        std::string html = "<HTML><HEAD><TITLE>A generated book</TITLE><STYLE>p { margin: 0 }</STYLE></HEAD><BODY>\n";
        std::uint32_t state = 7;
        // The size is checked before each chapter, so the last one is kept whole and the book ends
        // somewhat above 10 MB.
        for (int n = 1; html.size() < 10 * 1024 * 1024; ++n) html += Chapter(n, state);
        html += "</BODY></HTML>\n";
        const auto path = std::filesystem::temp_directory_path() / "lodestow-html-bench.htm";
        std::ofstream(path, std::ios::binary) << html;
        std::fprintf(stderr, "book of %zu bytes saved as %s\n", html.size(), path.c_str());
        return html;
    }();
    return book;
}

void ConvertHtmlBook(benchmark::State& state) {
    const std::string& book = Book();
    ebook::test::TestHost host;
    const ebook::HostIoTable& t = host.table();
    host.PutFile("mem:book.htm", ebook::test::Bytes(book.begin(), book.end()));
    ebook::ConversionRequest request;
    request.host = &t;
    request.sourcePath = "mem:book.htm";
    for (auto _ : state) {
        ebook::ScopedFile source(t, t.open(t.userData, "mem:book.htm", ebook::kOpenRead));
        ebook::ScopedFile text(t, t.temporaryFile(t.userData));
        ebook::ScopedFile data(t, t.temporaryFile(t.userData));
        ebook::ScopedFile offsets(t, t.temporaryFile(t.userData));
        // A new context for each iteration keeps counts from carrying over. It holds plain
        // pointers to the request, the host table and the streams, all declared earlier and so
        // destroyed later.
        ebook::HtmlConversionContext context{};
        context.openDocument = &ebook::OpenLinkedDocument;
        context.closeDocument = &ebook::CloseLinkedDocument;
        context.documents = {&request, source.get(), source.get()};
        context.host = &t;
        context.textStream = text.get();
        context.recordDataStream = data.get();
        context.recordOffsetStream = offsets.get();
        int result = ebook::ConvertHtml(context, "mem:book.htm");
        // SkipWithError does not leave the loop body: the lines below still run, and the loop ends
        // at its next check.
        if (result != ebook::kHtmlDone) state.SkipWithError("conversion failed");
        // Emptied each time so that the host's reports do not pile up over the iterations.
        host.reports.clear();
        benchmark::DoNotOptimize(context.counts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.size()));
}

BENCHMARK(ConvertHtmlBook)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
