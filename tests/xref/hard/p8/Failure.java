package p8;

public class Failure extends Exception {}
