package p12;

/* a comment
   over lines */
public class Crlf {
    String block = """
        text
        over lines""";
    static class
        Inner {}
    Inner i;
}
