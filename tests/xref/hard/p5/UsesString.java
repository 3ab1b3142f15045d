package p5;

public class UsesString {
    String own = new String();          // p5.String
    java.lang.String jdk = "text";      // the JDK's: no link
    int n = own.length();
    public static void main(java.lang.String[] args) {}
}
