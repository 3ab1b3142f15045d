// Größe ✓
String grüße = "世界"; int intö = 1;
