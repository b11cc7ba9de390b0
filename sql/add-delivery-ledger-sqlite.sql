-- Adds the delivery ledger to an existing embedded (SQLite) company database; running it twice changes nothing.
--   sqlite3 zelvan.db < sql/add-delivery-ledger-sqlite.sql
-- A ledger added before reports could be sent by hand lacks the column by_hand; SQLite cannot add a column
-- only when it is missing, so that takes one statement of its own, once:
--   sqlite3 zelvan.db 'ALTER TABLE delivery_ledger ADD COLUMN by_hand integer not null default 0'
CREATE TABLE IF NOT EXISTS delivery_ledger (
    id integer primary key autoincrement,
    subscription_id integer not null,
    period varchar(19) not null,
    description varchar(80),
    layout varchar(254) not null,
    snapshot text not null,
    recipients text not null,
    pending_rcpt text,
    refused_rcpt text,
    pdf_path varchar(1024),
    pdf_sha256 varchar(64),
    letter text,
    state varchar(10) not null,
    attempts integer not null,
    next_attempt_utc datetime,
    last_error varchar(2000),
    server_reply varchar(1000),
    message_id varchar(255),
    owner varchar(128),
    state_since_utc datetime not null,
    created_utc datetime not null,
    sent_utc datetime,
    by_hand integer not null default 0,
    CONSTRAINT uq_delivery_ledger_period UNIQUE (subscription_id, period)
);

CREATE INDEX IF NOT EXISTS delivery_ledger_open ON delivery_ledger (state, next_attempt_utc);
