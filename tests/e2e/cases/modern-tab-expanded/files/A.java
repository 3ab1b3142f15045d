	a	<
