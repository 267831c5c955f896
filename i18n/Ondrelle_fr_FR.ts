<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ColorSettingRow</name>
    <message>
        <location filename="../qml/ColorSettingRow.qml" line="11"/>
        <source>Color Setting...</source>
        <translation>Réglage de couleur...</translation>
    </message>
</context>
<context>
    <name>ExportWindow</name>
    <message>
        <location filename="../qml/ExportWindow.qml" line="41"/>
        <location filename="../qml/ExportWindow.qml" line="305"/>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="56"/>
        <location filename="../qml/ExportWindow.qml" line="311"/>
        <location filename="../qml/ExportWindow.qml" line="355"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="89"/>
        <source>Success</source>
        <translation>Succès</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="90"/>
        <source>One sample has been exported.</source>
        <translation>Un extrait a été exporté.</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="91"/>
        <source>%1 samples have been exported.</source>
        <translation>%1 extraits ont été exportés.</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="95"/>
        <source>Export Failed</source>
        <translation>Échec de l&apos;exportation</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="105"/>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="115"/>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="129"/>
        <source>Sample rate</source>
        <translation>Fréquence d&apos;échantillonnage</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="157"/>
        <source>Filename template</source>
        <translation>Modèle de nom de fichier</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="183"/>
        <source>Placeholders: </source>
        <translation>Variables : </translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="194"/>
        <source>Reset to default</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="199"/>
        <source>Save as default</source>
        <translation>Enregistrer comme valeurs par défaut</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="253"/>
        <source>Select all</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="267"/>
        <source>Select unexported</source>
        <translation>Sélectionner les non exportés</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="285"/>
        <source>Output directory:</source>
        <translation>Dossier de sortie :</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="296"/>
        <source>Select...</source>
        <translation>Choisir...</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="320"/>
        <source>Select an output directory</source>
        <translation>Choisir un dossier de sortie</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="331"/>
        <source>Existing Files</source>
        <translation>Fichiers existants</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="341"/>
        <source>Some files already exist. Do you want to overwrite them?</source>
        <translation>Certains fichiers existent déjà. Voulez-vous les remplacer ?</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="346"/>
        <source>Overwrite</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="369"/>
        <source>Export Status</source>
        <translation>État de l&apos;exportation</translation>
    </message>
    <message>
        <location filename="../qml/ExportWindow.qml" line="384"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>IntegerButton</name>
    <message>
        <location filename="../qml/IntegerButton.qml" line="25"/>
        <source>Integers only</source>
        <translation>Nombres entiers uniquement</translation>
    </message>
    <message>
        <location filename="../qml/IntegerButton.qml" line="25"/>
        <source>Allow decimals</source>
        <translation>Autoriser les décimales</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <location filename="../qml/Main.qml" line="9"/>
        <source>Ondrelle</source>
        <translation>Ondrelle</translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="28"/>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="43"/>
        <location filename="../qml/PreferencesWindow.qml" line="232"/>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="57"/>
        <source>Interaction</source>
        <translation>Interaction</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="66"/>
        <source>Zoom centered on</source>
        <translation>Zoom centré sur</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="71"/>
        <source>Mouse</source>
        <translation>Souris</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="71"/>
        <source>Center</source>
        <translation>Centre</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="71"/>
        <source>Head</source>
        <translation>Tête de lecture</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="79"/>
        <source>Focus on a sample when selected</source>
        <translation>Afficher un extrait dès qu&apos;il est sélectionné</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="87"/>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="98"/>
        <source>Waveform color match the system theme</source>
        <translation>Couleur de la forme d&apos;onde selon le thème du système</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="107"/>
        <source>Waveform color…</source>
        <translation>Couleur de la forme d&apos;onde…</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="122"/>
        <source>Sample waveform color match the system theme</source>
        <translation>Couleur de la forme d&apos;onde des extraits selon le thème du système</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="131"/>
        <source>Sample tail color…</source>
        <translation>Couleur de la traîne des extraits…</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="142"/>
        <source>Sample tail length</source>
        <translation>Longueur de la traîne des extraits</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="156"/>
        <source>Export</source>
        <translation>Exportation</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="170"/>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="185"/>
        <source>Filename template</source>
        <translation>Modèle de nom de fichier</translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="208"/>
        <source>Placeholders: </source>
        <translation>Variables : </translation>
    </message>
    <message>
        <location filename="../qml/PreferencesWindow.qml" line="215"/>
        <source>Sample rate (Hz)</source>
        <translation>Fréquence d&apos;échantillonnage (Hz)</translation>
    </message>
</context>
<context>
    <name>SampleListWidget</name>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="20"/>
        <source>Add sample</source>
        <translation>Ajouter un extrait</translation>
    </message>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="126"/>
        <source>%1 Samples per Minute</source>
        <translation>%1 extraits par minute</translation>
    </message>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="135"/>
        <source>Duration: %1</source>
        <translation>Durée : %1</translation>
    </message>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="140"/>
        <source>%1 beats</source>
        <translation>%1 temps</translation>
    </message>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="149"/>
        <source>Focus</source>
        <translation>Afficher</translation>
    </message>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="173"/>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="177"/>
        <source>Add a sample</source>
        <translation>Ajouter un extrait</translation>
    </message>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="184"/>
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message>
        <location filename="../qml/SampleListWidget.qml" line="195"/>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>SampleWidget</name>
    <message>
        <location filename="../qml/SampleWidget.qml" line="62"/>
        <source>Locked</source>
        <translation>Verrouillé</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="62"/>
        <source>Unlocked</source>
        <translation>Déverrouillé</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="78"/>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="95"/>
        <source>Start</source>
        <translation>Début</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="119"/>
        <source>End</source>
        <translation>Fin</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="143"/>
        <source>Mode:</source>
        <translation>Mode :</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="158"/>
        <source>Free</source>
        <translation>Libre</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="161"/>
        <source>Manual duration (unconstrained)</source>
        <translation>Durée saisie librement (sans contrainte)</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="165"/>
        <source>Beats</source>
        <translation>Temps</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="168"/>
        <source>Duration as a multiple of the sample&apos;s beat duration</source>
        <translation>Durée multiple de la durée d&apos;un temps de l&apos;extrait</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="172"/>
        <location filename="../qml/SampleWidget.qml" line="308"/>
        <location filename="../qml/SampleWidget.qml" line="404"/>
        <source>BPM</source>
        <translation>BPM</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="175"/>
        <source>Duration by adjusting BPM</source>
        <translation>Durée réglée par le BPM</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="200"/>
        <location filename="../qml/SampleWidget.qml" line="242"/>
        <location filename="../qml/SampleWidget.qml" line="339"/>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="259"/>
        <location filename="../qml/SampleWidget.qml" line="356"/>
        <source>Beats in Sample</source>
        <translation>Temps dans l&apos;extrait</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="271"/>
        <location filename="../qml/SampleWidget.qml" line="369"/>
        <source>Beats per Minute</source>
        <translation>Battements par minute</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="290"/>
        <location filename="../qml/SampleWidget.qml" line="387"/>
        <source>Samples per Minute</source>
        <translation>Extraits par minute</translation>
    </message>
    <message>
        <location filename="../qml/SampleWidget.qml" line="314"/>
        <location filename="../qml/SampleWidget.qml" line="410"/>
        <source>🔬 BPM</source>
        <translation>🔬 BPM</translation>
    </message>
</context>
</TS>
