/* A small sample: every element kind quillmark colours. */
package examples;

import java.util.List;

public class Hello {
	private static final int COUNT = 3;   // how often to greet

	/**
	 * Greets everybody in the list, COUNT times.
	 */
	public static void greet(List<String> names) {
		for (int i = 0; i < COUNT; i++) {
			for (String name : names) {
				System.out.println("Hello, " + name + "!");
			}
		}
	}

	public static void main(String[] args) {
		boolean quiet = args.length > 0 && args[0].equals("-q");
		if (!quiet) greet(List.of("world", "<everyone>"));
	}
}
