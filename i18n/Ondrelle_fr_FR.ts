<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Main</name>
    <message>
        <location filename="../qml/Main.qml" line="9"/>
        <source>Ondrelle</source>
        <translation>Ondrelle</translation>
    </message>
</context>
</TS>
