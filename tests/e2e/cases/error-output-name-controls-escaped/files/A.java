/* Demo */
class A {
	int n = 10; // count <n>
	String s = "a<b";
}
