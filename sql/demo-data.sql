-- Demo data for the embedded database. Dates are relative to the moment the file is loaded, so that some
-- subscriptions are due whenever the demo runs. The sqlite3 parameter @layouts holds the folder of the
-- report layouts, @folder the folder of the database file (see scripts/make-demo-db).

INSERT INTO BEDRIJVEN (bdr_id, bdr_bedrijfsnaam, bdr_straat, bdr_huisnummer, bdr_stad, bdr_postcode,
    bdr_email, bdr_telefoon, bdr_actief, bdr_postmaster, bdr_smtp_server, bdr_smtp_web_poort,
    bdr_smtp_web_inlognaam, bdr_smtp_web_paswoord, bdr_smtp_inloggen, bdr_tls)
VALUES
    (1, 'Taxi Zelvan B.V.', 'Stationsweg', '12', 'Zwolle', '8011 CZ', 'info@zelvan.example',
     '038-1234567', 1, 'rapporten@zelvan.example', 'localhost', 2525, '', '', 0, 0),
    (2, 'Taxi Elders', 'Kade', '1', 'Kampen', '8261 AA', 'info@elders.example',
     '038-7654321', 1, 'post@elders.example', 'localhost', 2525, '', '', 0, 0);

INSERT INTO email (ema_id, ema_omschrijving, ema_tekst)
VALUES (1, 'Maandoverzicht', 'Beste relatie,' || char(13, 10) || char(13, 10) ||
        'Hierbij ontvangt u het maandoverzicht van uw ritten.' || char(13, 10) || char(13, 10) ||
        'Met vriendelijke groet,' || char(13, 10) || 'Taxi Zelvan B.V.');

INSERT INTO constanten (con_bdr_id, con_sms_gateway, con_sms_server, con_sms_actie, con_sms_inlognaam,
    con_sms_wachtwoord, con_sms_160_tekens, con_sms_afzender)
VALUES (1, 1, '127.0.0.1:8025', '/sms/send?', 'zelvan', 'geheim', 1, 'Zelvan');

-- tra_id  what it shows
-- 1       due, with parameters and the stored letter 1
-- 2       due, no parameters, standard letter, never run before
-- 3       due, writes its PDF to a path of its own
-- 4       due and run once: inactive after its run
-- 5       not yet due
-- 6       due, but of another company
-- 7       due, but inactive
-- 8       due, letter id without a row in email (standard letter)
INSERT INTO Transparantie (tra_id, tra_omschrijving, tra_actief, tra_email_1, tra_email_2,
    tra_laatste_rapport, tra_volgende_rapport, tra_dagen, tra_bdr_id, tra_locatie, tra_eenmalig,
    tra_startwaarde_1, tra_locatie_pdf)
VALUES
    (1, 'Omzet per wagen', 1, 'directie@zelvan.example', 'boekhouding@zelvan.example',
     datetime('now', 'localtime', '-7 days', 'start of day', '+7 hours'),
     datetime('now', 'localtime', '-1 hour'), 7, 1, @layouts || '/Omzet.QR3', 0, 1, ''),
    (2, 'Ritten per chauffeur', 1, 'planning@zelvan.example', '',
     NULL, datetime('now', 'localtime', '-1 day'), 1, 1, @layouts || '/Ritten.QR3', 0, 0, NULL),
    (3, 'Ritten van de maand', 1, 'kwaliteit@zelvan.example', '',
     datetime('now', 'localtime', '-30 days', 'start of day', '+6 hours'),
     datetime('now', 'localtime', '-2 days'), 30, 1, @layouts || '/Ritten.QR3', 0, 0,
     @folder || '/Ritten-maand.pdf'),
    (4, 'Factuur Gemeente Zwolle', 1, 'directie@zelvan.example', '',
     NULL, datetime('now', 'localtime', '-10 minutes'), 365, 1, @layouts || '/Factuur.QR3', 1, 0, ''),
    (5, 'Werkplaatsplanning', 1, 'werkplaats@zelvan.example', '',
     datetime('now', 'localtime', '-4 days'), datetime('now', 'localtime', '+3 days'), 7, 1,
     @layouts || '/Ritten.QR3', 0, 0, ''),
    (6, 'Omzet Taxi Elders', 1, 'info@elders.example', '',
     NULL, datetime('now', 'localtime', '-1 day'), 7, 2, @layouts || '/Omzet.QR3', 0, 0, ''),
    (7, 'Opgezegd abonnement', 0, 'oud@zelvan.example', '',
     NULL, datetime('now', 'localtime', '-1 day'), 7, 1, @layouts || '/Omzet.QR3', 0, 0, ''),
    (8, 'Omzet voor personeelszaken', 1, 'hr@zelvan.example', '',
     NULL, datetime('now', 'localtime', '-3 hours'), 14, 1, @layouts || '/Omzet.QR3', 0, 99, '');

INSERT INTO TransparantieParams (trp_tra_id, trp_param, trp_waarde)
VALUES
    (1, 'Bedrijf', '1'),
    (1, 'VanafDatum', strftime('%d-%m-%Y', 'now', 'localtime', '-7 days')),
    (1, 'TotDatum', strftime('%d-%m-%Y', 'now', 'localtime')),
    (3, 'Bedrijf', '1'),
    (6, 'Bedrijf', '2');

-- Report data for the sample layouts in layouts/ (rides, weekly turnover, invoices). These tables belong
-- to the report database that the layouts query, not to the program itself.
CREATE TABLE ritten (
    rit_id integer primary key,
    rit_bdr_id integer,
    rit_datum datetime,
    chauffeur varchar(50),
    wagen varchar(10),
    vertrek varchar(40),
    bestemming varchar(40),
    km real,
    bedrag real
);

-- 400 rides over the last four weeks, five drivers, every tenth ride of the other company.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400),
rit(i, km) AS (SELECT i, round(0.8 + (i * 37 % 250) / 10.0, 1) FROM n)
INSERT INTO ritten (rit_id, rit_bdr_id, rit_datum, chauffeur, wagen, vertrek, bestemming, km, bedrag)
SELECT i, CASE WHEN i % 10 = 0 THEN 2 ELSE 1 END,
    datetime('now', 'localtime', 'start of day', '-' || (i % 28) || ' days', '+' || (6 + i % 16) || ' hours',
             '+' || (i * 7 % 60) || ' minutes'),
    CASE i % 5 WHEN 0 THEN 'Jan de Vries' WHEN 1 THEN 'Fatima El Amrani' WHEN 2 THEN 'Noël Bakker'
               WHEN 3 THEN 'Sanne Visser' ELSE 'Piet Jansen' END,
    CASE i % 5 WHEN 0 THEN '12-ABC-3' WHEN 1 THEN '45-XYZ-6' WHEN 2 THEN '78-KLM-9' WHEN 3 THEN '01-PQR-2'
               ELSE '34-STU-5' END,
    'Stationsweg ' || (i % 90 + 1) || ', Zwolle',
    CASE i % 4 WHEN 0 THEN 'Isala ziekenhuis, Zwolle' WHEN 1 THEN 'Schiphol Plaza, Schiphol'
               WHEN 2 THEN 'Markt ' || (i % 30 + 1) || ', Kampen' ELSE 'Zuiderzeestraatweg ' || i || ', Hattem' END,
    km, round(3.99 + 2.87 * km + CASE WHEN i % 5 = 0 THEN (i % 11) ELSE 0 END, 2)
FROM rit;

CREATE TABLE facturen (
    fac_id integer primary key,
    fac_bdr_id integer,
    fac_nummer varchar(20),
    fac_datum datetime,
    fac_klant varchar(80),
    fac_adres varchar(80),
    fac_plaats varchar(80)
);

CREATE TABLE factuurregels (
    fre_id integer primary key,
    fre_fac_id integer,
    fre_datum datetime,
    fre_omschrijving varchar(120),
    fre_aantal real,
    fre_prijs real,
    fre_btw real
);

INSERT INTO facturen VALUES
    (1, 1, '2024-0001', datetime('now', 'localtime', 'start of day', '-2 days'), 'Gemeente Zwolle',
     'Grote Kerkplein 15', '8011 PK Zwolle'),
    (2, 1, '2024-0002', datetime('now', 'localtime', 'start of day', '-1 days'), 'Isala ziekenhuis',
     'Dokter van Heesweg 2', '8025 AB Zwolle');

INSERT INTO factuurregels (fre_fac_id, fre_datum, fre_omschrijving, fre_aantal, fre_prijs, fre_btw) VALUES
    (1, datetime('now', 'localtime', '-9 days'), 'Leerlingenvervoer week 1', 5, 184.50, 9),
    (1, datetime('now', 'localtime', '-8 days'), 'Rit Stadhuis - Schiphol Plaza', 1, 212.35, 9),
    (1, datetime('now', 'localtime', '-7 days'), 'Wachttijd (uren)', 1.5, 42, 21),
    (1, datetime('now', 'localtime', '-6 days'), 'Korting vaste klant', 1, -25, 9),
    (2, datetime('now', 'localtime', '-5 days'), 'Zittend ziekenvervoer, ritten volgens bijgevoegde lijst met '
        || 'afspraken van de afdeling radiologie en de polikliniek', 38, 27.80, 9);

-- The delivery ledger of earlier runs, so that the tab "Verzendingen" shows each kind of row from the
-- start: a report sent, one that failed and waits for its last attempt, one whose arrival is unknown and
-- one given up. Their periods lie before the subscriptions' due ones, which the demo claims as usual.
WITH earlier(n, tra, period, state, attempts, next_attempt, last_error, reply) AS (VALUES
    (1, 1, datetime('now', 'localtime', '-14 days', 'start of day', '+7 hours'), 'sent', 1, NULL, NULL,
     '250 2.0.0 Ok: queued'),
    (2, 2, datetime('now', 'localtime', '-2 days', 'start of day', '+6 hours'), 'failed', 3,
     datetime('now', '+3 hours'),
     'Geen verbinding met de SMTP-server localhost:2525: verbinding geweigerd', NULL),
    (3, 5, datetime('now', 'localtime', '-4 days', 'start of day', '+8 hours'), 'unknown', 1, NULL,
     'de verbinding werd verbroken na het bericht: of de server het nam is niet bekend', NULL),
    (4, 3, datetime('now', 'localtime', '-3 days', 'start of day', '+6 hours'), 'given_up', 1, NULL,
     '550 5.1.1 <kwaliteit@zelvan.example>: Recipient address rejected', NULL))
INSERT INTO delivery_ledger (subscription_id, period, description, layout, snapshot, recipients, pdf_path,
    state, attempts, next_attempt_utc, last_error, server_reply, owner, state_since_utc, created_utc,
    sent_utc)
SELECT tra_id, period, tra_omschrijving, tra_locatie,
    json_object('id', tra_id, 'description', tra_omschrijving, 'layout', tra_locatie,
                'pdfLocation', coalesce(tra_locatie_pdf, ''), 'email1', tra_email_1,
                'email2', coalesce(tra_email_2, ''), 'lastRun', '', 'nextRun', period, 'days', tra_dagen,
                'runOnce', json('false'), 'templateId', tra_startwaarde_1, 'parameters', json_array()),
    tra_email_1 || CASE WHEN coalesce(tra_email_2, '') = '' THEN '' ELSE ';' || tra_email_2 END,
    CASE WHEN state IN ('failed', 'unknown')
         THEN @folder || '/Export/Levering-' || n || '/ZEL_VODO_' || replace(replace(tra_locatie,
              rtrim(tra_locatie, replace(tra_locatie, '/', '')), ''), '.QR3', '') || '.pdf' END,
    state, attempts, next_attempt, last_error, reply, 'demo:1',
    datetime(period, 'utc', '+5 minutes'), datetime(period, 'utc'),
    CASE WHEN state = 'sent' THEN datetime(period, 'utc', '+5 minutes') END
FROM earlier JOIN Transparantie ON tra_id = tra
ORDER BY n;
