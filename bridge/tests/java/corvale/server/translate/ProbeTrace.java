package corvale.server.translate;

/** What the probe library recorded since the last call. */
public class ProbeTrace {
    public static native String take();
}
