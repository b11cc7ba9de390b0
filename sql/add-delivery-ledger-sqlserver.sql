-- Adds the delivery ledger to an existing company database on SQL Server; running it twice changes nothing.
-- Without this table the program still claims and mails each due report, but cannot try a failed mail again
-- and "ZelvanVODO --status" has nothing to show.
--   sqlcmd -S host -U sa -d Zelvan -i sql/add-delivery-ledger-sqlserver.sql
IF OBJECT_ID(N'dbo.delivery_ledger', N'U') IS NULL
CREATE TABLE delivery_ledger (
    id int identity(1,1) primary key,
    subscription_id int not null,
    period varchar(19) not null,
    description nvarchar(80),
    layout nvarchar(254) not null,
    snapshot nvarchar(max) not null,
    recipients nvarchar(max) not null,
    pending_rcpt nvarchar(max),
    refused_rcpt nvarchar(max),
    pdf_path nvarchar(1024),
    pdf_sha256 varchar(64),
    letter nvarchar(max),
    state varchar(10) not null,
    attempts int not null,
    next_attempt_utc datetime,
    last_error nvarchar(2000),
    server_reply nvarchar(1000),
    message_id varchar(255),
    owner varchar(128),
    state_since_utc datetime not null,
    created_utc datetime not null,
    sent_utc datetime,
    by_hand int not null default 0,
    CONSTRAINT uq_delivery_ledger_period UNIQUE (subscription_id, period)
);
GO

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'delivery_ledger_open'
               AND object_id = OBJECT_ID(N'dbo.delivery_ledger'))
CREATE INDEX delivery_ledger_open ON delivery_ledger (state, next_attempt_utc);
GO

-- A ledger added before deliveries could be sent by hand ("Nu verzenden") gets the column that marks them.
IF COL_LENGTH(N'dbo.delivery_ledger', N'by_hand') IS NULL
ALTER TABLE delivery_ledger ADD by_hand int not null CONSTRAINT df_delivery_ledger_by_hand DEFAULT 0;
GO
