/* a
 * b */
class A {
	int n = 0x1F; // n < 1
	String s = """
	  x "y"
	  """;
	char q = '"';
}
