package corvale.server.translate;

/** Calls the Java entry through a real JVM and checks results and traces. */
public class LodestowProbe {
    private static int passed;
    private static int failed;

    private static void check(String name, long expected, long result, String expectedTrace) {
        String trace = ProbeTrace.take();
        if (expected == result && expectedTrace.equals(trace)) {
            ++passed;
        } else {
            ++failed;
            System.out.println("FAILED " + name + ": result " + result + " (expected " + expected + ")\n  trace    "
                    + trace + "\n  expected " + expectedTrace);
        }
    }

    private static String gets(String... values) {
        StringBuilder out = new StringBuilder("com-init;");
        for (String v : values) out.append("get ").append(v).append(';');
        return out.toString();
    }

    private static String releases(String... values) {
        StringBuilder out = new StringBuilder();
        for (String v : values) out.append("release ").append(v).append(';');
        return out.append("com-uninit;").toString();
    }

    public static void main(String[] args) {
        System.load(args[0]);
        Lodestow library = new Lodestow();
        String in = "C:\\in";
        String out = "C:\\out";

        check("ascii", 0, library.convertToPDB(in, out, "a.txt", "x"),
                gets(in, out, "a.txt", "x") + "convert " + in + "|" + out + "|a.txt;" + releases(in, out, "a.txt", "x"));
        check("minus seven widened", -7L, library.convertToPDB(in, out, "minus7.txt", "x"),
                gets(in, out, "minus7.txt", "x") + "convert " + in + "|" + out + "|minus7.txt;"
                        + releases(in, out, "minus7.txt", "x"));
        check("one", 1, library.convertToPDB(in, out, "one.txt", "x"),
                gets(in, out, "one.txt", "x") + "convert " + in + "|" + out + "|one.txt;"
                        + releases(in, out, "one.txt", "x"));
        String latin = "Gr\u00fc\u00dfe.txt";
        String latinUtf8 = "Gr\\xc3\\xbc\\xc3\\x9fe.txt";
        check("non-ascii in the code page", 0, library.convertToPDB(in, out, latin, "x"),
                gets(in, out, latinUtf8, "x") + "convert " + in + "|" + out + "|Gr\\xfc\\xdfe.txt;"
                        + releases(in, out, latinUtf8, "x"));
        String euro = "\u20ac.txt";
        String euroUtf8 = "\\xe2\\x82\\xac.txt";
        check("no ANSI form", 1, library.convertToPDB(in, out, euro, "x"),
                gets(in, out, euroUtf8, "x") + releases(in, out, euroUtf8, "x"));
        check("null file name", 1, library.convertToPDB(in, out, null, "x"), gets(in, out) + releases(in, out));
        check("null fourth string", 1, library.convertToPDB(in, out, "a.txt", null),
                gets(in, out, "a.txt") + releases(in, out, "a.txt"));
        check("null source", 1, library.convertToPDB(null, out, "a.txt", "x"), gets() + releases());

        System.out.println("java probe: " + passed + " checks passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
