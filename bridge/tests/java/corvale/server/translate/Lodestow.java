package corvale.server.translate;

/** The Java server's view of the conversion library. */
public class Lodestow {
    public native long convertToPDB(String sourceFolder, String destinationFolder, String fileName, String unused);
}
